// A note's HTML turned into Markdown, as the page ships it (bundled by esbuild, run in Node): a 1 MB
// note of ordinary lines, lists and styles (aim 100 ms), and 1 MB of "<a" without a ">" anywhere
// (aim 200 ms: the tag search stays linear). Prints medians of nine calls in a row, and of the first
// call in a fresh process (what a user waits for on their first import, the code still cold).
// The note is handed over as the bridge hands it: a string read from a JSON reply.
// Run: node bench/notes/markdown.mjs
import { build } from "esbuild";
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { verdict } from "../aims.mjs";

const piece = (i) =>
  `<div>Line ${i} with <b>bold</b>, <i>italic</i> and a <a href="https://example.com/${i}">link</a> &amp; an entity</div>` +
  (i % 10 === 0 ? `<div><br></div><ul><li>item ${i}</li><li>item ${i + 1}<ul><li>inner</li></ul></li></ul>` : "") +
  (i % 25 === 0 ? `<div><span style="font-size: 24px"><b>Heading ${i}</b></span></div><div><br></div>` : "");

function ordinaryNote() {
  let note = "";
  for (let i = 0; note.length < 1024 * 1024; i++) note += piece(i);
  return JSON.parse(JSON.stringify({ html: note })).html;
}
const ordinaryTitle = { omitTitle: "Line 0" };

if (process.argv[2] === "--first-call") {
  // One call in this fresh process: the code is as cold as on a user's first import.
  const { noteHtmlToMarkdown } = await import(pathToFileURL(process.argv[3]).href);
  const note = ordinaryNote();
  const t = performance.now();
  noteHtmlToMarkdown(note, ordinaryTitle);
  console.log(performance.now() - t);
  process.exit(0);
}

const repo = new URL("../..", import.meta.url).pathname;
const bundled = await build({
  entryPoints: [join(repo, "ui/apple/notes/model/markdown.ts")],
  bundle: true,
  format: "esm",
  target: "es2022",
  write: false,
  logLevel: "silent",
});
const dir = mkdtempSync(join(tmpdir(), "vantle-notes-bench-"));
const bundle = join(dir, "markdown.mjs");
writeFileSync(bundle, bundled.outputFiles[0].text);
const { noteHtmlToMarkdown } = await import(pathToFileURL(bundle).href);

const note = ordinaryNote();
const noTags = JSON.parse(JSON.stringify({ html: "<a".repeat(512 * 1024) })).html;

const middle = (samples) => samples.sort((a, b) => a - b)[Math.floor(samples.length / 2)];

function median(run, times) {
  const samples = [];
  for (let i = 0; i < times; i++) {
    const t = performance.now();
    run();
    samples.push(performance.now() - t);
  }
  return middle(samples);
}

const ordinary = median(() => noteHtmlToMarkdown(note, ordinaryTitle), 9);
const unclosed = median(() => noteHtmlToMarkdown(noTags), 9);
const firstCalls = [];
for (let i = 0; i < 5; i++) {
  const child = spawnSync(process.execPath, [fileURLToPath(import.meta.url), "--first-call", bundle], { encoding: "utf8" });
  const ms = Number.parseFloat(child.stdout);
  if (child.status === 0 && Number.isFinite(ms)) firstCalls.push(ms);
}
rmSync(dir, { recursive: true, force: true });

console.log(
  `notes: noteHtmlToMarkdown of a ${(note.length / 1024 / 1024).toFixed(1)} MB note: ${ordinary.toFixed(1)} ms (aim 100 ms: ${verdict(ordinary < 100)})`,
);
console.log(
  firstCalls.length > 0
    ? `notes: noteHtmlToMarkdown of a 1.0 MB note, first call in a fresh process: ${middle(firstCalls).toFixed(1)} ms`
    : "notes: noteHtmlToMarkdown first call in a fresh process: not measured (the child runs failed)",
);
console.log(`notes: noteHtmlToMarkdown of 1 MB of "<a" without ">": ${unclosed.toFixed(1)} ms (aim 200 ms: ${verdict(unclosed < 200)})`);
