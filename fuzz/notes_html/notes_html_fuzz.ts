// Fuzzes the Notes import's HTML reader and Markdown writer (ui/apple/notes/model): notes from
// the seed corpus mutated at random (tags, entities and comments put in, pieces cut, doubled and
// spliced, stretches wrapped in thousands of levels of nesting), and notes built from a small grammar
// whose every word must come out. It stops at the first input that breaks a rule, writes it as
// crash-<hash>.html and exits 1. Rules:
//   - neither reading nor writing throws (a stack overflow included), with or without a title to omit;
//   - the tree read is whole: every node's parent comes before it, each element's children are the
//     nodes that name it as their parent, in order, nothing is held deeper than the reader's limit
//     (a leaf may sit just under it), and every text lies within the note;
//   - the Markdown is trimmed, has no run of three line breaks, and keeps trailing spaces only as a
//     hard break (two spaces after text, before a line that follows);
//   - a grammar-built note keeps every one of its words.
//
//   node_modules/.bin/tsx fuzz/notes_html/notes_html_fuzz.ts [-runs=N] [-seed=N] [-max_total_time=S] [CORPUS_DIR | FILE]...
//
// With FILE arguments it checks just those files (a crash file replays that way). Without a folder it
// reads fuzz/notes_html/corpus.
import { createHash } from "node:crypto";
import { readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { maxNesting, readNote } from "../../ui/apple/notes/model/html.ts";
import { noteHtmlToMarkdown } from "../../ui/apple/notes/model/markdown.ts";

type Options = { runs: number; seed: number; maxSeconds: number; paths: string[] };

function options(argv: string[]): Options {
  const o: Options = { runs: 10_000, seed: Date.now() % 2 ** 31, maxSeconds: 0, paths: [] };
  for (const arg of argv) {
    const m = /^-(runs|seed|max_total_time)=(\d+)$/.exec(arg);
    if (m) {
      const n = Number(m[2]);
      if (m[1] === "runs") o.runs = n;
      else if (m[1] === "seed") o.seed = n;
      else o.maxSeconds = n;
    } else if (arg.startsWith("-")) {
      throw new Error(`unknown option ${arg}`);
    } else {
      o.paths.push(arg);
    }
  }
  return o;
}

/** A small seeded generator (mulberry32): the same seed gives the same run. */
function generator(seed: number) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
  const below = (n: number) => Math.floor(next() * n);
  return { below, pick: <T>(list: readonly T[]): T => list[below(list.length)]!, chance: (p: number) => next() < p };
}
type Random = ReturnType<typeof generator>;

// ---- mutations -----------------------------------------------------------------------------------

const tags = [
  "div",
  "p",
  "span",
  "b",
  "strong",
  "i",
  "em",
  "s",
  "del",
  "u",
  "tt",
  "code",
  "kbd",
  "pre",
  "blockquote",
  "ul",
  "ol",
  "li",
  "table",
  "tbody",
  "thead",
  "tr",
  "td",
  "th",
  "h1",
  "h2",
  "h3",
  "h6",
  "a",
  "font",
  "section",
  "article",
  "object",
  "embed",
  "video",
  "iframe",
  "br",
  "img",
  "hr",
  "head",
  "title",
  "script",
  "style",
  "template",
  "body",
  "html",
  "meta",
  "x:y",
  "svg",
];
const tokens = [
  "&amp;",
  "&lt;",
  "&gt;",
  "&nbsp;",
  "&#160;",
  "&#x1F600;",
  "&#0;",
  "&#xD800;",
  "&#99999999;",
  "&bogus;",
  "&",
  "&#",
  "&#x",
  "<!-- c -->",
  "<!--",
  "-->",
  "<!DOCTYPE html>",
  "<?xml?>",
  "<",
  ">",
  "</",
  "/>",
  "<>",
  '"',
  "'",
  "=",
  "\u0000",
  "\uFFFD",
  "\r\n",
  "\t",
  "  ",
  "*",
  "_",
  "`",
  "```",
  "~~",
  "#",
  "- ",
  "1. ",
  "|",
  "\\",
  "[",
  "]",
  "(",
  ")",
  "javascript:x",
  'style="font-weight:bold;font-size:24px"',
  'style="font-family:Menlo"',
  'href="https://example.com/a b"',
  'start="7"',
  "\uD83D",
  "\u200B",
  "héllo",
  "𝔘",
];

function tag(r: Random): string {
  const name = r.pick(tags);
  const attrs = r.chance(0.3) ? ` ${r.pick(tokens.filter((t) => t.includes("=")))}` : "";
  const form = r.below(4);
  return form === 0 ? `</${name}>` : form === 1 ? `<${name}${attrs}/>` : `<${name}${attrs}>`;
}

function mutate(r: Random, base: string, corpus: readonly string[]): string {
  let s = base;
  const steps = 1 + r.below(8);
  for (let i = 0; i < steps; i++) {
    const at = r.below(s.length + 1);
    const to = Math.min(s.length, at + r.below(64));
    switch (r.below(8)) {
      case 0:
        s = s.slice(0, at) + tag(r) + s.slice(at);
        break;
      case 1:
        s = s.slice(0, at) + r.pick(tokens) + s.slice(at);
        break;
      case 2:
        s = s.slice(0, at) + s.slice(to);
        break;
      case 3:
        s = s.slice(0, to) + s.slice(at, to) + s.slice(to);
        break;
      case 4: {
        const other = r.pick(corpus);
        const from = r.below(other.length + 1);
        s = s.slice(0, at) + other.slice(from, from + r.below(256)) + s.slice(at);
        break;
      }
      case 5: {
        // A stretch wrapped in deep nesting, closed or not.
        const open = tag(r).replace("</", "<");
        const name = /^<([^\s/>]+)/.exec(open)?.[1] ?? "div";
        const depth = r.chance(0.2) ? maxNesting - 3 + r.below(8) : 1 + r.below(r.chance(0.5) ? 6000 : 300);
        const close = r.chance(0.8) ? `</${name}>`.repeat(depth) : "";
        s = s.slice(0, at) + open.repeat(depth) + s.slice(at, to) + close + s.slice(to);
        break;
      }
      case 6:
        s = s.slice(0, at) + String.fromCharCode(r.below(0x3000)) + s.slice(to);
        break;
      default:
        s = s.slice(0, at) + s.slice(at, to).toUpperCase() + s.slice(to);
    }
    if (s.length > 1 << 20) s = s.slice(0, 1 << 20);
  }
  return s;
}

// ---- notes whose words must all come out ----------------------------------------------------------

const words = ["alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india", "juliet", "kilo", "lima"];
// Inline elements, and blocks that keep what is inside them. Tables, lists and headings are built
// only in the shapes whose words Markdown has a place for (items in lists, inline text in cells and
// headings): a list inside a cell, for one, has none. Elements that close others by themselves (p,
// li, td) come only where those rules put them back in place.
const inline = ["span", "b", "strong", "i", "em", "s", "code", "font", "u"];
const blocks = ["div", "section", "article", "blockquote", "pre", "object"];

type Built = { html: string; words: string[] };

function inlineText(r: Random, out: Built, budget: number): string {
  let html = "";
  const n = 1 + r.below(3);
  for (let i = 0; i < n; i++) {
    const word = `${r.pick(words)}${out.words.length}`;
    out.words.push(word);
    html += ` ${word} `;
    if (budget > 0 && r.chance(0.4)) {
      const name = r.pick(inline);
      html += `<${name}>${inlineText(r, out, budget - 1)}</${name}>`;
    }
    if (r.chance(0.15)) html += "<br>";
  }
  return html;
}

function block(r: Random, out: Built, depth: number): string {
  if (depth <= 0) return `<div>${inlineText(r, out, 2)}</div>`;
  switch (r.below(7)) {
    case 0: {
      const name = r.pick(["ul", "ol"]);
      let items = "";
      for (let i = 1 + r.below(3); i > 0; i--) items += `<li>${inlineText(r, out, 2)}${r.chance(0.5) ? block(r, out, depth - 1) : ""}</li>`;
      return `<${name}>${items}</${name}>`;
    }
    case 1: {
      let rows = "";
      for (let i = 1 + r.below(3); i > 0; i--) rows += `<tr><td>${inlineText(r, out, 2)}</td><th>${inlineText(r, out, 1)}</th></tr>`;
      return `<table>${r.chance(0.5) ? `<tbody>${rows}</tbody>` : rows}</table>`;
    }
    case 2: {
      const level = 1 + r.below(6);
      return `<h${level}>${inlineText(r, out, 2)}</h${level}>`;
    }
    case 3: {
      // A long chain of one block around the rest.
      const name = r.pick(blocks);
      const n = r.chance(0.3) ? 2 + r.below(4000) : 1 + r.below(4);
      return `<${name}>`.repeat(n) + block(r, out, depth - 1) + `</${name}>`.repeat(n);
    }
    default: {
      const name = r.pick(blocks);
      let inner = "";
      for (let i = 1 + r.below(3); i > 0; i--) inner += r.chance(0.5) ? inlineText(r, out, 3) : block(r, out, depth - 1);
      return `<${name}>${inner}</${name}>`;
    }
  }
}

function built(r: Random): Built {
  const out: Built = { html: "", words: [] };
  for (let i = 1 + r.below(4); i > 0; i--) out.html += block(r, out, 1 + r.below(5));
  return out;
}

// ---- the rules ------------------------------------------------------------------------------------

function fail(why: string): never {
  throw new Error(why);
}

function checkTree(html: string): void {
  const tree = readNote(html);
  const { count, parent, first, next, name, textFrom, textTo } = tree;
  if (count < 1 || parent[0] !== -1) fail("the root is missing");
  const depth = new Int32Array(count);
  const seen = new Int32Array(count);
  for (let n = 1; n < count; n++) {
    const p = parent[n]!;
    if (p < 0 || p >= n) fail(`node ${n} has parent ${p}`);
    if (name[p]! < 0) fail(`node ${n} hangs under text`);
    depth[n] = depth[p]! + 1;
    if (first[n]! >= 0 && depth[n]! > maxNesting) fail(`element ${n} holds nodes ${depth[n]} deep`);
    if (depth[n]! > maxNesting + 1) fail(`node ${n} lies ${depth[n]} deep`);
    if (name[n]! < 0 && !tree.joined.has(n) && !(textFrom[n]! >= 0 && textFrom[n]! <= textTo[n]! && textTo[n]! <= html.length))
      fail(`text ${n} lies outside the note`);
    if (name[n]! >= tree.names.length) fail(`node ${n} has no name`);
  }
  for (let n = 0; n < count; n++) {
    for (let c = first[n]!, last = -1; c >= 0; last = c, c = next[c]!) {
      if (parent[c] !== n) fail(`node ${c} is a child of ${n} that names ${parent[c]}`);
      if (c <= last) fail(`the children of ${n} are out of order`);
      seen[c]!++;
    }
  }
  for (let n = 1; n < count; n++) if (seen[n] !== 1) fail(`node ${n} is reached ${seen[n]} times`);
}

function checkMarkdown(out: string): void {
  if (typeof out !== "string") fail("the Markdown is not a text");
  if (out !== out.trim()) fail("the Markdown is not trimmed");
  if (out.includes("\n\n\n")) fail("the Markdown has three line breaks in a row");
  const lines = out.split("\n");
  lines.forEach((line, i) => {
    if (!/[ \t]$/.test(line)) return;
    const hard = /[^ \t] {2}$/.test(line) && i + 1 < lines.length && lines[i + 1] !== "";
    if (!hard) fail(`line ${i + 1} ends in blanks: ${JSON.stringify(line.slice(-20))}`);
  });
}

function check(html: string, mustKeep: readonly string[] = []): void {
  checkTree(html);
  const out = noteHtmlToMarkdown(html);
  checkMarkdown(out);
  checkMarkdown(noteHtmlToMarkdown(html, { omitTitle: html.slice(0, 12) }));
  for (const word of mustKeep) if (!out.includes(word)) fail(`the word ${word} was lost`);
}

// ---- the run --------------------------------------------------------------------------------------

function readCorpus(paths: string[]): { inputs: string[]; replay: boolean } {
  const here = dirname(fileURLToPath(import.meta.url));
  const given = paths.length > 0 ? paths : [join(here, "corpus")];
  const inputs: string[] = [];
  let replay = true;
  for (const path of given) {
    if (statSync(path).isDirectory()) {
      replay = false;
      for (const name of readdirSync(path).sort()) inputs.push(readFileSync(join(path, name), "utf8"));
    } else {
      inputs.push(readFileSync(path, "utf8"));
    }
  }
  return { inputs, replay };
}

function crash(input: string, error: unknown, seed?: number): never {
  const file = `crash-${createHash("sha1").update(input).digest("hex")}.html`;
  writeFileSync(file, input);
  console.error(`notes_html_fuzz: ${error instanceof Error ? error.message : String(error)}${seed === undefined ? "" : ` (seed ${seed})`}`);
  console.error(`notes_html_fuzz: the input is in ${file} (${input.length} characters)`);
  process.exit(1);
}

function main(): void {
  const o = options(process.argv.slice(2));
  const { inputs, replay } = readCorpus(o.paths);
  if (inputs.length === 0) throw new Error("no inputs: give a corpus folder or files");
  for (const input of inputs) {
    try {
      check(input);
    } catch (error) {
      crash(input, error);
    }
  }
  if (replay) {
    console.log(`notes_html_fuzz: ${inputs.length} input(s) pass`);
    return;
  }
  const r = generator(o.seed);
  const started = Date.now();
  let runs = 0;
  while (runs < o.runs && (o.maxSeconds === 0 || Date.now() - started < o.maxSeconds * 1000)) {
    runs++;
    let input = "";
    try {
      if (r.chance(0.3)) {
        const note = built(r);
        input = note.html;
        check(input, note.words);
      } else {
        input = mutate(r, r.pick(inputs), inputs);
        check(input);
      }
    } catch (error) {
      crash(input, error, o.seed);
    }
  }
  console.log(`notes_html_fuzz: ${runs} inputs from seed ${o.seed} and ${inputs.length} seeds pass (${Date.now() - started} ms)`);
}

main();
