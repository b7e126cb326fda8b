// Which code may import which, written as data and checked by `npm run layout` (part of `make test`).
// A wrong import fails the check with the rule's name, the file that imports and the file it imports.
//
// Each package checked here is laid out in floors: a foundation that imports nothing of the floors
// above it, then the areas in order, each importing the foundation and only the areas listed before
// it (so no two areas ever need each other), and the shell on top, the one place that knows every
// area. Tests stand above everything: they may import whatever they test.
//
// To check another package, describe its floors below, add them to `packages` and add its folder to
// `npm run layout` in package.json. A package whose areas may reach each other only through an index
// file sets `throughIndex`; "no cycles" holds for every package checked.
//
// Every import holds to these rules: there is no list of allowed exceptions, so a wrong arrow fails
// `make test` the day it is written.

/** The stand-in hub. Its shell is the files directly in devhub/src: start-up, the server, the route list. */
const devhub = {
  name: "devhub",
  root: "devhub/src",
  foundation: "core",
  areas: ["realtime", "accounts", "spaces", "boards", "sessions", "jobs", "integrations", "teams", "talk", "stats", "releases", "testControl"],
};

/**
 * The page. The foundation, ui/core, holds the hub client and records, cache, stores, kit, theme, the
 * live link's transport, the host bridge and the registration points the areas fill; the shell,
 * ui/frame, holds the app, layout, settings screen, account, updates and the entry points.
 */
const ui = {
  name: "ui",
  root: "ui",
  foundation: "core",
  areas: ["sessions", "boards", "ledger", "apple", "teams", "busybar", "stats"],
  shell: ["frame"],
  throughIndex: true,
};

/**
 * Every package checked, each as { name, root, foundation, areas, shell? }: `areas` bottom first;
 * `shell` lists the shell's folders, and without it the shell is the files directly in `root`;
 * `throughIndex`: an area reaches another only through an index file of it.
 */
const packages = [devhub, ui];

/** Files that only tests use: they may import anything, and nothing but tests imports them. */
const tests = ["\\.test\\.tsx?$", "/test/"];

const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

function floorRules({ name, root, foundation, areas, shell: shellFolders, throughIndex }) {
  const base = `^${escape(root)}/`;
  const folder = (area) => `${base}${escape(area)}/`;
  const shell = shellFolders ? shellFolders.map(folder) : [`${base}[^/]+$`];
  const floors = [foundation, ...areas, ...(shellFolders ?? [])];
  const rules = [
    {
      name: `${name}: ${foundation} imports no area`,
      comment: `${root}/${foundation} is the floor every area stands on: it imports nothing outside it (pass a function in, or move the code down).`,
      severity: "error",
      from: { path: folder(foundation), pathNot: tests },
      to: { path: base, pathNot: folder(foundation) },
    },
    {
      name: `${name}: every folder is a listed floor`,
      comment: `A folder of ${root} that is not listed in .dependency-cruiser.cjs: add it to the floors, in its place.`,
      severity: "error",
      from: { path: `${base}[^/]+/`, pathNot: floors.map(folder).concat(tests) },
      to: {},
    },
  ];
  areas.forEach((area, i) => {
    const above = areas.slice(i + 1);
    rules.push({
      name: `${name}: ${area} imports only ${[foundation, ...areas.slice(0, i)].join(", ")}`,
      comment:
        `${root}/${area} stands on the areas listed before it (${areas.slice(0, i).join(", ") || "none"}); ` +
        `an area above it or the shell is out of reach: offer a registration point or pass a function in.`,
      severity: "error",
      from: { path: folder(area), pathNot: tests },
      to: { path: above.map(folder).concat(shell) },
    });
  });
  if (throughIndex) {
    areas.forEach((area) => {
      rules.push({
        name: `${name}: ${area} is reached through its index`,
        comment: `Another area imports ${root}/${area} only through an index file (index.ts or index.tsx) of it.`,
        severity: "error",
        from: { path: areas.filter((other) => other !== area).map(folder), pathNot: tests },
        to: { path: folder(area), pathNot: "/index\\.tsx?$" },
      });
    });
  }
  return rules;
}

module.exports = {
  forbidden: [
    ...packages.flatMap(floorRules),
    {
      name: "no cycles",
      comment: "Modules that import each other, directly or round a loop: move what both need down a floor, or pass a function in.",
      severity: "error",
      from: {},
      to: { circular: true },
    },
  ],
  options: {
    // Only the packages checked here: what they import of others (the page's pure modules) is not followed.
    includeOnly: `^(${packages.map((p) => escape(p.root.split("/")[0])).join("|")})/`,
    // Type-only imports are arrows too.
    tsPreCompilationDeps: true,
    doNotFollow: { path: "node_modules" },
    exclude: { path: "(^|/)(node_modules|dist)/" },
  },
};
