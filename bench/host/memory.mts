// Where the host's anonymous memory goes with its three windows up (main shown, quick and mini hidden,
// signed out, as compare.mts measures it): each process's anonymous memory split into the C heap
// ([heap]), unnamed mappings (WebKit's and JavaScriptCore's own allocators and the JS heap, GLib/GTK,
// thread stacks) and the libraries' relocated data (pages of a mapped library its loader wrote to); then
// the same with every window's page swapped for an empty page of the app's own origin, so what is left
// is WebKit's and the host's, and the difference is the page's own (its script, DOM, styles, decoded
// images and fonts). Prints; asserts nothing.
//
//   VANTLE_APP=build/app/vantle-desktop bash tests/with-display.sh node_modules/.bin/tsx bench/host/memory.mts [starts]
//
// Starts 3 times unless told, medians.
import { readFileSync } from "node:fs";
import { VantleApp, copiesOf, waitFor } from "../../tests/e2e/harness";
import { treeOf } from "./clock.mts";
import { verdict } from "../aims.mjs";

const program = process.env.VANTLE_APP;
if (!program) throw new Error("VANTLE_APP must name the built host");
const starts = Number(process.argv[2] ?? 3);
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

type Split = { heap: number; unnamed: number; files: number };
type Look = { split: Map<string, Split>; files: Map<string, Map<string, number>> };
/**
 * Anonymous kB of each process by kind, split by what holds it: the C heap ([heap]), unnamed mappings,
 * and mapped files (the pages of a library its loader wrote to: relocated data), those also by file.
 */
function anonymous(root: number): Look {
  const split = new Map<string, Split>();
  const files = new Map<string, Map<string, number>>();
  for (const pid of treeOf(root)) {
    let text: string;
    let kind: string;
    try {
      text = readFileSync(`/proc/${pid}/smaps`, "latin1");
      kind = readFileSync(`/proc/${pid}/comm`, "latin1").trim();
    } catch {
      continue;
    }
    const own = split.get(kind) ?? { heap: 0, unnamed: 0, files: 0 };
    const byFile = files.get(kind) ?? new Map<string, number>();
    let name = "";
    for (const line of text.split("\n")) {
      const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
      if (head) {
        name = head[1]!;
        continue;
      }
      const anon = /^Anonymous:\s+(\d+)/.exec(line);
      if (!anon) continue;
      const kb = Number(anon[1]);
      if (name === "[heap]") own.heap += kb;
      else if (name === "" || name.startsWith("[")) own.unnamed += kb;
      else {
        own.files += kb;
        byFile.set(name, (byFile.get(name) ?? 0) + kb);
      }
    }
    split.set(kind, own);
    files.set(kind, byFile);
  }
  return { split, files };
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m]! : (s[m - 1]! + s[m]!) / 2;
};
const mb = (kb: number) => (kb / 1024).toFixed(1);

const loaded: Look[] = [];
const blank: Look[] = [];
for (let i = 0; i < starts; i++) {
  const app = await VantleApp.start({ program });
  try {
    await app.window("main");
    const pid = await waitFor("the app's process", async () => copiesOf(app, program)[0]);
    await app.window("quick");
    await app.window("mini");
    await app.window("main");
    await sleep(2000);
    loaded.push(anonymous(pid));
    // An address of the app's own origin that names no file: a small error page, no script.
    for (const label of ["quick", "mini", "main"]) {
      await app.window(label);
      await app.run(`location.replace(location.origin + "/no-page-here"); return true;`);
    }
    // Time for the collector and the allocators to hand the old pages' memory back.
    await sleep(8000);
    blank.push(anonymous(pid));
  } finally {
    await app.stop();
  }
}

const kinds = [...new Set(loaded.flatMap((l) => [...l.split.keys()]))];
const part = (runs: Look[], kind: string, of: keyof Split | "all") =>
  median(
    runs.map((l) => {
      const s = l.split.get(kind) ?? { heap: 0, unnamed: 0, files: 0 };
      return of === "all" ? s.heap + s.unnamed + s.files : s[of];
    }),
  );
const total = (runs: Look[]) => median(runs.map((l) => [...l.split.values()].reduce((a, s) => a + s.heap + s.unnamed + s.files, 0)));
console.log(`host: anonymous memory, three windows, signed out (${starts} starts, medians, MB):`);
let fliteElsewhere = 0;
for (const kind of kinds) {
  const row = (runs: Look[]) =>
    `${mb(part(runs, kind, "all"))} ([heap] ${mb(part(runs, kind, "heap"))}, unnamed ${mb(part(runs, kind, "unnamed"))}, libraries' relocated data ${mb(part(runs, kind, "files"))})`;
  console.log(`  ${kind}: with the page ${row(loaded)}; empty pages ${row(blank)}`);
  const files = loaded.at(-1)!.files.get(kind) ?? new Map<string, number>();
  const top = [...files]
    .sort((a, b) => b[1] - a[1])
    .slice(0, 4)
    .map(([f, kb]) => `${f.split("/").pop()} ${mb(kb)}`);
  const flite = [...files].filter(([f]) => /libflite/.test(f)).reduce((a, [, kb]) => a + kb, 0);
  console.log(`    most relocated data: ${top.join(", ")}; the speech libraries (flite) together ${mb(flite)}`);
  if (kind !== "vantle-desktop") fliteElsewhere += flite;
}
// WebKit's web and network processes load the speech stand-ins in place of flite's libraries.
console.log(
  `  flite's relocated data in WebKit's web and network processes: ${mb(fliteElsewhere)} (aim: none, the stand-ins in their place: ${verdict(fliteElsewhere === 0)})`,
);
console.log(`  all: with the page ${mb(total(loaded))}, empty pages ${mb(total(blank))}; the page's own ≈ ${mb(total(loaded) - total(blank))}`);
process.exit(0);
