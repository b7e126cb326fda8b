// A note's HTML turned into Markdown, as the page ships it (bundled by esbuild, run in Node): a 1 MB
// note of ordinary lines, lists and styles (aim 100 ms), and 1 MB of "<a" without a ">" anywhere
// (aim 200 ms: the tag search stays linear). Prints medians.
// Run: node bench/notes/markdown.mjs
import { build } from "esbuild";
import { join } from "node:path";

const repo = new URL("../..", import.meta.url).pathname;
const bundled = await build({
  entryPoints: [join(repo, "ui/boards/applenotes/model/markdown.ts")],
  bundle: true,
  format: "esm",
  target: "es2022",
  write: false,
  logLevel: "silent",
});
const { noteHtmlToMarkdown } = await import(`data:text/javascript;base64,${Buffer.from(bundled.outputFiles[0].text).toString("base64")}`);

const piece = (i) =>
  `<div>Line ${i} with <b>bold</b>, <i>italic</i> and a <a href="https://example.com/${i}">link</a> &amp; an entity</div>` +
  (i % 10 === 0 ? `<div><br></div><ul><li>item ${i}</li><li>item ${i + 1}<ul><li>inner</li></ul></li></ul>` : "") +
  (i % 25 === 0 ? `<div><span style="font-size: 24px"><b>Heading ${i}</b></span></div><div><br></div>` : "");
let note = "";
for (let i = 0; note.length < 1024 * 1024; i++) note += piece(i);
const noTags = "<a".repeat(512 * 1024);

function median(run, times) {
  const samples = [];
  for (let i = 0; i < times; i++) {
    const t = performance.now();
    run();
    samples.push(performance.now() - t);
  }
  samples.sort((a, b) => a - b);
  return samples[Math.floor(samples.length / 2)];
}

const ordinary = median(() => noteHtmlToMarkdown(note, { omitTitle: "Line 0" }), 9);
const unclosed = median(() => noteHtmlToMarkdown(noTags), 9);
console.log(`notes: noteHtmlToMarkdown of a ${(note.length / 1024 / 1024).toFixed(1)} MB note: ${ordinary.toFixed(1)} ms (aim 100 ms)`);
console.log(`notes: noteHtmlToMarkdown of 1 MB of "<a" without ">": ${unclosed.toFixed(1)} ms (aim 200 ms)`);
