// The helper's notes entry listing a folder of 5,000 notes in 20 folders (aim 300 ms a run, the
// process's start included). Prints the median of 15 runs.
// Run: VANTLE_APPLE=build/app/vantle-apple node bench/notes/helper.mjs
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { verdict } from "../aims.mjs";

const helper = process.env.VANTLE_APPLE;
if (!helper) throw new Error("VANTLE_APPLE is not set");
const store = mkdtempSync(join(tmpdir(), "vantle-notes-bench-"));
try {
  for (let f = 0; f < 20; f++) mkdirSync(join(store, "notes", f === 0 ? "Recently Deleted" : `Folder ${f}`), { recursive: true });
  for (let i = 0; i < 5000; i++) {
    const file = join(store, "notes", i % 20 === 0 ? "Recently Deleted" : `Folder ${i % 20}`, `Note ${i}.html`);
    writeFileSync(file, `<div>Note ${i}</div>`);
    utimesSync(file, 1_700_000_000 + i, 1_700_000_000 + i);
  }
  const samples = [];
  let count = 0;
  for (let run = 0; run < 15; run++) {
    const t = performance.now();
    const answer = JSON.parse(execFileSync(helper, ["notes", "list", "", "5000"], { env: { ...process.env, VANTLE_EVENT_STORE: store } }).toString());
    samples.push(performance.now() - t);
    count = answer.data.length;
  }
  samples.sort((a, b) => a - b);
  console.log(
    `notes: the helper lists ${count} of 5,000 notes (Recently Deleted left out): ${samples[7].toFixed(1)} ms (aim 300 ms: ${verdict(samples[7] < 300)})`,
  );
} finally {
  rmSync(store, { recursive: true, force: true });
}
