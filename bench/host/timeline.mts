// Where the host's start goes, from exec to the main window's first contentful paint: the host's own
// start-up marks (VANTLE_START_TIMES=1), when its web and network processes started, and the main
// page's own instants (navigation timing, the page's boot marks, first paint), each in ms after exec,
// medians over several starts with a fresh home folder. Run under a display of its own:
//
//   VANTLE_APP=build/app/vantle-desktop bash tests/with-display.sh node_modules/.bin/tsx bench/host/timeline.mts [runs] [variant…]
//
// A variant is a list of environment settings for the app ("GDK_GL=disable VANTLE_X=1"; "" for none;
// VANTLE_APP=<program> starts another build, e.g. one of main to compare against):
// given several, starts alternate between them (runs each) and each gets its own timeline, so a change
// is judged against the same machine at the same moment. Prints; asserts nothing.
import { resolve } from "node:path";
import { VantleApp, copiesOf, waitFor } from "../../tests/e2e/harness";
import { bootEpochMs, childrenOf, startBootMs } from "./clock.mts";
import { verdict } from "../aims.mjs";

const runs = Number(process.argv[2] ?? 5);
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function median(xs: number[]): number {
  const s = [...xs].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

const pageTimes = `
  const nav = performance.getEntriesByType("navigation")[0];
  const at = (t) => performance.timeOrigin + t;
  const out = {};
  if (nav) {
    for (const k of ["fetchStart", "responseEnd", "domInteractive", "domContentLoadedEventEnd", "loadEventEnd"]) if (nav[k] > 0) out["page " + k] = at(nav[k]);
  }
  out["page time origin"] = performance.timeOrigin;
  for (const e of performance.getEntriesByType("resource")) {
    const name = e.name.split("/").pop().replace(/-[\\w-]{8}\\./, ".");
    out["page asked " + name] = at(e.startTime);
    out["page got " + name] = at(e.responseEnd);
  }
  for (const e of performance.getEntriesByType("mark")) out["page " + e.name] = at(e.startTime);
  for (const e of performance.getEntriesByType("paint")) out["page " + e.name] = at(e.startTime);
  return out;`;

const variants = process.argv.length > 3 ? process.argv.slice(3) : [""];
const envOf = (variant: string): Record<string, string> =>
  Object.fromEntries(
    variant
      .split(/\s+/)
      .filter(Boolean)
      .map((kv) => [kv.slice(0, kv.indexOf("=")), kv.slice(kv.indexOf("=") + 1)]),
  );
const samples = new Map<string, Map<string, number>[]>(variants.map((v) => [v, []]));
for (let i = 0; i < runs * variants.length; i++) {
  const variant = variants[i % variants.length];
  const { VANTLE_APP: program, ...env } = envOf(variant);
  const app = await VantleApp.start({ env: { ...env, VANTLE_START_TIMES: "1" }, program });
  try {
    const pid = await waitFor("the app's process", async () => copiesOf(app, program && resolve(program))[0]);
    const execBoot = startBootMs(pid);
    const execEpoch = bootEpochMs + execBoot;
    const got = new Map<string, number>();
    // The first contentful paint may follow the load event.
    const page = await waitFor("the first paint", async () => {
      const t = await app.run<Record<string, number>>(pageTimes);
      return t["page first-contentful-paint"] ? t : undefined;
    });
    for (const [k, v] of Object.entries(page)) got.set(k, v - execEpoch);
    await sleep(500);
    // What came after the first paint: the first frame of the page's own render, the panels' loads.
    for (const [k, v] of Object.entries(await app.run<Record<string, number>>(pageTimes))) if (!got.has(k)) got.set(k, v - execEpoch);
    for (const line of app.log().split("\n")) {
      const m = /^vantle: start \+(\d+) (.*)$/.exec(line);
      if (m && !got.has(`host ${m[2]}`)) got.set(`host ${m[2]}`, Number(m[1]));
    }
    for (const child of childrenOf(pid)) {
      const key = `process ${child.name}`;
      const at = startBootMs(child.pid) - execBoot;
      if (!got.has(key) || got.get(key)! > at) got.set(key, at);
    }
    samples.get(variant)!.push(got);
  } finally {
    await app.stop();
  }
}

for (const [variant, list] of samples) {
  const keys = new Set(list.flatMap((s) => [...s.keys()]));
  const rows = [...keys].map((k) => ({ k, m: median(list.filter((s) => s.has(k)).map((s) => s.get(k)!)) }));
  rows.sort((a, b) => a.m - b.m);
  console.log(`start-up timeline${variant ? ` with ${variant}` : ""}, ms after exec (medians of ${list.length} starts):`);
  for (const { k, m } of rows) console.log(`  ${String(Math.round(m)).padStart(6)}  ${k}`);
}
// The start order's rule: the hidden panels' pages load only once the main page has drawn its own
// first frame (not index.html's placeholder), so they do not load amid its first render.
for (const [variant, list] of samples) {
  const held = list.filter((s) => (s.get("host hidden pages load") ?? -1) >= (s.get("host first paint main") ?? Infinity)).length;
  console.log(
    `${variant || "as is"}: the panels' pages held until the main page's own first frame in ${held} of ${list.length} starts (aim: every start: ${verdict(held === list.length)})`,
  );
}
if (variants.length > 1) {
  console.log("exec → first contentful paint, each start:");
  for (const [variant, list] of samples)
    console.log(`  ${variant || "(as is)"}: ${list.map((s) => Math.round(s.get("page first-contentful-paint") ?? NaN)).join(", ")}`);
}
