// A note's HTML as Markdown: the note's lines and paragraphs, its headings (by tag or by a large
// font), lists, tables, code, quotes and links, with everything else kept as plain, escaped text.
import { parseHtml, type ElementNode, type Node } from "./html.ts";

export const imagePlaceholder = "(image not imported)";
export const attachmentPlaceholder = "(attachment not imported)";
const placeholders = new Set([imagePlaceholder, attachmentPlaceholder]);

type Style = { bold: boolean; italic: boolean; strike: boolean; code: boolean; link: string | null; size: number | null };
type Run = { text: string; style: Style };
type Line = Run[];

const plainStyle: Style = { bold: false, italic: false, strike: false, code: false, link: null, size: null };
const blockNames = new Set(["div", "p", "li", "tr", "td", "th", "section", "article", "body", "html"]);
const embedNames = new Set(["object", "embed", "video", "audio", "iframe"]);
const silentNames = new Set(["head", "script", "style", "title", "template"]);
const headingNames = new Map([["h1", 1], ["h2", 2], ["h3", 3], ["h4", 4], ["h5", 5], ["h6", 6]]);

/** Whether a link's address may be followed: script and data addresses are kept as text only. */
export function safeHref(raw: string): string | null {
  const href = raw.trim();
  if (href === "") return null;
  const scheme = href.replace(/[\t\r\n]/g, "").toLowerCase();
  if (scheme.startsWith("javascript:") || scheme.startsWith("vbscript:") || scheme.startsWith("data:")) return null;
  return href;
}

function declarations(style: string | undefined): Map<string, string> {
  const out = new Map<string, string>();
  for (const part of (style ?? "").split(";")) {
    const colon = part.indexOf(":");
    if (colon < 0) continue;
    out.set(part.slice(0, colon).trim().toLowerCase(), part.slice(colon + 1).trim().toLowerCase());
  }
  return out;
}

const styleTags = new Set(["b", "strong", "i", "em", "s", "strike", "del", "tt", "code", "kbd", "samp", "a"]);

function styleOf(el: ElementNode, outer: Style): Style {
  const css = el.attrs.style;
  if (!styleTags.has(el.name) && css === undefined) return outer;
  const s: Style = { bold: outer.bold, italic: outer.italic, strike: outer.strike, code: outer.code, link: outer.link, size: outer.size };
  switch (el.name) {
    case "b": case "strong": s.bold = true; break;
    case "i": case "em": s.italic = true; break;
    case "s": case "strike": case "del": s.strike = true; break;
    case "tt": case "code": case "kbd": case "samp": s.code = true; break;
    case "a": {
      const href = el.attrs.href;
      if (href !== undefined) s.link = safeHref(href);
      break;
    }
  }
  if (css === undefined) return s;
  const decl = declarations(css);
  const weight = decl.get("font-weight");
  if (weight !== undefined) {
    if (weight === "bold" || weight === "bolder" || /^[6-9]00$/.test(weight)) s.bold = true;
    else if (weight === "normal" || /^[1-5]00$/.test(weight)) s.bold = false;
  }
  const fontStyle = decl.get("font-style");
  if (fontStyle === "italic" || fontStyle === "oblique") s.italic = true;
  else if (fontStyle === "normal") s.italic = false;
  const decoration = decl.get("text-decoration") ?? decl.get("text-decoration-line");
  if (decoration?.includes("line-through")) s.strike = true;
  const family = decl.get("font-family");
  if (family && /menlo|monaco|courier|monospace/.test(family)) s.code = true;
  const size = /^(\d+(?:\.\d+)?)px$/.exec(decl.get("font-size") ?? "");
  if (size) s.size = Number(size[1]);
  return s;
}

// ---- writing a line ------------------------------------------------------------------------------

function escapePlain(text: string): string {
  let marks = false;
  let underscore = false;
  let tilde = false;
  let amp = false;
  for (let i = 0; i < text.length; i++) {
    switch (text.charCodeAt(i)) {
      case 92: case 96: case 42: case 91: case 93: case 60: marks = true; break;
      case 95: underscore = true; break;
      case 126: tilde = true; break;
      case 38: amp = true; break;
    }
  }
  let out = text;
  if (marks) out = out.replace(/[\\`*[\]<]/g, "\\$&");
  if (underscore) out = out.replace(/(?<![\p{L}\p{N}])_|_(?![\p{L}\p{N}])/gu, "\\_");
  if (tilde) out = out.replace(/~~/g, "\\~\\~");
  if (amp) out = out.replace(/&(?=#?[A-Za-z0-9]+;)/g, "\\&");
  return out;
}

/** Markers go inside the text's leading and trailing white space; white space alone gets none. */
const blank = (c: number) => c === 32 || c === 9 || c === 10 || c === 13 || c === 12;

function wrap(text: string, open: string, close: string): string {
  let start = 0;
  let end = text.length;
  while (start < end && blank(text.charCodeAt(start))) start++;
  while (end > start && blank(text.charCodeAt(end - 1))) end--;
  if (start === end) return text;
  if (start === 0 && end === text.length) return open + text + close;
  return `${text.slice(0, start)}${open}${text.slice(start, end)}${close}${text.slice(end)}`;
}

const linkUrl = (url: string) => (/[\s()]/.test(url) ? url.replace(/\s/g, "%20").replace(/\(/g, "%28").replace(/\)/g, "%29") : url);

// The marks a run can carry, outermost first: link, bold, italic, strike, code.
const codeLevel = 4;

/** The run's marks from `level` inwards, as bits (bold left out under `noBold`). */
function marksFrom(style: Style, level: number, noBold: boolean): number {
  const bits =
    (style.link !== null ? 1 : 0) | (style.bold && !noBold ? 2 : 0) | (style.italic ? 4 : 0) | (style.strike ? 8 : 0) | (style.code ? 16 : 0);
  return bits & ~((1 << level) - 1);
}

function levelValue(style: Style, level: number, noBold: boolean): string | boolean | null {
  switch (level) {
    case 0: return style.link;
    case 1: return noBold ? false : style.bold;
    case 2: return style.italic;
    case 3: return style.strike;
    default: return style.code;
  }
}

function joined(runs: readonly Run[], from: number, to: number): string {
  if (to === from + 1) return runs[from]!.text;
  let text = "";
  for (let i = from; i < to; i++) text += runs[i]!.text;
  return text;
}

/** Runs `from`..`to` written with their marks, grouping equal neighbours level by level. */
function writeRange(runs: readonly Run[], from: number, to: number, level: number, noBold: boolean): string {
  let unmarked = true;
  for (let i = from; i < to && unmarked; i++) unmarked = marksFrom(runs[i]!.style, level, noBold) === 0;
  if (unmarked) return escapePlain(joined(runs, from, to));
  let out = "";
  let at = from;
  while (at < to) {
    const value = levelValue(runs[at]!.style, level, noBold);
    let end = at + 1;
    while (end < to && levelValue(runs[end]!.style, level, noBold) === value) end++;
    const start = at;
    at = end;
    if (!value) {
      out += writeRange(runs, start, end, level + 1, noBold);
      continue;
    }
    if (level === codeLevel) {
      const raw = joined(runs, start, end);
      out += raw.trim() === "" ? raw : wrap(raw.replace(/`/g, "'"), "`", "`");
      continue;
    }
    const inner = writeRange(runs, start, end, level + 1, noBold);
    if (level === 0) {
      const url = value as string;
      const text = joined(runs, start, end).trim();
      if (text === "") continue;
      if (/^https?:\/\//i.test(url) && text === url) out += wrap(inner, "\u0000", "\u0000").replace(/\u0000[\s\S]*\u0000/, () => url);
      else out += wrap(inner, "[", `](${linkUrl(url)})`);
      continue;
    }
    const mark = level === 1 ? "**" : level === 2 ? "*" : "~~";
    out += wrap(inner, mark, mark);
  }
  return out;
}

const writeRuns = (runs: readonly Run[], level: number, noBold: boolean) => writeRange(runs, 0, runs.length, level, noBold);

const lineStart = /^( *)(?:(#{1,6} )|(>)|([-+] )|((?:-{3,}|={3,}) *$)|(\d+)([.)] ))/;

function escapeLineStart(text: string): string {
  let i = 0;
  while (text.charCodeAt(i) === 32) i++;
  const c = text.charCodeAt(i);
  // Only "#", ">", "-", "+", "=" or a digit can start a mark.
  if (!(c === 35 || c === 62 || c === 45 || c === 43 || c === 61 || (c >= 48 && c <= 57))) return text;
  const m = lineStart.exec(text);
  if (!m) return text;
  if (m[6] !== undefined) return `${m[1]}${m[6]}\\${text.slice(m[1]!.length + m[6].length)}`;
  return `${m[1]}\\${text.slice(m[1]!.length)}`;
}

/** Whether white space in `text` would change when each run of it became one space. */
function hasLooseSpace(text: string): boolean {
  let space = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 32) {
      if (space) return true;
      space = true;
    } else if (c === 9 || c === 10 || c === 13 || c === 12) return true;
    else space = false;
  }
  return false;
}

function hasBreakOrTab(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 9 || c === 10 || c === 13) return true;
  }
  return false;
}

/** White space of each run collapsed, leading spaces dropped after a space, trailing white space trimmed. */
function normalise(line: Line): Run[] {
  const out: Run[] = [];
  let afterSpace = true;
  for (const run of line) {
    const raw = run.text;
    let text = raw;
    if (run.style.code) {
      if (hasBreakOrTab(raw)) text = raw.replace(/[\r\n\t]/g, " ");
    } else if (hasLooseSpace(raw)) text = raw.replace(/[ \t\n\r\f]+/g, " ");
    if (afterSpace && text.charCodeAt(0) === 32) text = text.slice(1);
    if (text === "") continue;
    out.push(text === raw ? run : { text, style: run.style });
    afterSpace = text.charCodeAt(text.length - 1) === 32;
  }
  while (out.length > 0) {
    const last = out[out.length - 1]!;
    const trimmed = last.text.trimEnd();
    if (trimmed === "") out.pop();
    else {
      if (trimmed !== last.text) out[out.length - 1] = { text: trimmed, style: last.style };
      break;
    }
  }
  return out;
}

function writeLine(runs: readonly Run[], noBold = false): string {
  return escapeLineStart(writeRuns(runs, 0, noBold));
}

// ---- blocks --------------------------------------------------------------------------------------

class Collector {
  blocks: string[] = [];
  private lines: Line[] = [];
  private current: Line = [];

  constructor(private readonly skipLists = false) {}

  walk(nodes: readonly Node[], style: Style): void {
    for (const node of nodes) this.node(node, style);
  }

  private breakLine(): void {
    if (this.current.length > 0) this.lines.push(this.current);
    this.current = [];
  }

  /** The lines gathered so far, as written lines (for list items, cells and headings). */
  takeLines(): Run[][] {
    this.breakLine();
    const out = this.lines.map(normalise).filter((l) => l.length > 0);
    this.lines = [];
    return out;
  }

  /** The pending lines become paragraphs. */
  flush(): void {
    this.breakLine();
    let paragraph: Run[][] = [];
    const close = () => {
      if (paragraph.length === 0) return;
      const sizes = paragraph.length === 1 ? paragraph[0]!.filter((r) => r.text.trim() !== "").map((r) => r.style.size ?? 0) : [];
      const smallest = sizes.length > 0 ? Math.min(...sizes) : 0;
      if (paragraph.length === 1 && smallest >= 17) {
        this.blocks.push(`${smallest >= 22 ? "#" : "##"} ${writeRuns(paragraph[0]!, 0, true)}`);
      } else {
        this.blocks.push(paragraph.map((l) => writeLine(l)).join("  \n"));
      }
      paragraph = [];
    };
    for (const line of this.lines) {
      const runs = normalise(line);
      if (runs.length === 0) close();
      else paragraph.push(runs);
    }
    close();
    this.lines = [];
  }

  private node(node: Node, style: Style): void {
    if (node.kind === "text") {
      this.current.push({ text: node.text, style });
      return;
    }
    const el = node;
    if (silentNames.has(el.name)) return;
    if (this.skipLists && (el.name === "ul" || el.name === "ol")) return;
    const inner = styleOf(el, style);
    if (el.name === "br") {
      this.lines.push(this.current);
      this.current = [];
      return;
    }
    if (el.name === "img") return this.block(imagePlaceholder);
    if (el.name === "hr") return this.block("---");
    const heading = headingNames.get(el.name);
    if (heading !== undefined) {
      const sub = new Collector();
      sub.walk(el.children, inner);
      const text = sub.takeLines().map((l) => writeRuns(l, 0, true)).join(" ").trim();
      return this.block(text === "" ? "" : `${"#".repeat(heading)} ${text}`);
    }
    if (el.name === "ul" || el.name === "ol") return this.block(listBlock(el, inner));
    if (el.name === "table") return this.block(tableBlock(el, inner));
    if (el.name === "pre") return this.block(preBlock(el));
    if (el.name === "blockquote") {
      const quoted = convert(el.children, inner).join("\n\n");
      return this.block(quoted === "" ? "" : quoted.split("\n").map((l) => (l === "" ? ">" : `> ${l}`)).join("\n"));
    }
    if (embedNames.has(el.name)) {
      const content = convert(el.children, inner);
      this.flush();
      this.blocks.push(...(content.length > 0 ? content : [attachmentPlaceholder]));
      return;
    }
    if (blockNames.has(el.name) || el.name === "#root") {
      this.breakLine();
      this.walk(el.children, inner);
      this.breakLine();
      return;
    }
    this.walk(el.children, inner);
  }

  private block(text: string): void {
    this.flush();
    if (text !== "") this.blocks.push(text);
  }
}

function convert(nodes: readonly Node[], style: Style): string[] {
  const c = new Collector();
  c.walk(nodes, style);
  c.flush();
  return c.blocks;
}

function textOf(node: Node, into: string[]): void {
  if (node.kind === "text") into.push(node.text);
  else if (node.name === "br") into.push("\n");
  else if (!silentNames.has(node.name)) for (const child of node.children) textOf(child, into);
}

function preBlock(el: ElementNode): string {
  const parts: string[] = [];
  textOf(el, parts);
  const text = parts.join("").replace(/^[\r\n]+/, "").replace(/\s+$/, "").replace(/```/g, "'''");
  return text === "" ? "" : `\`\`\`\n${text}\n\`\`\``;
}

const indent = (text: string, width: number) => text.split("\n").map((l) => (l === "" ? l : " ".repeat(width) + l)).join("\n");

function nestedLists(el: ElementNode): ElementNode[] {
  const found: ElementNode[] = [];
  for (const child of el.children) {
    if (child.kind !== "element") continue;
    if (child.name === "ul" || child.name === "ol") found.push(child);
    else found.push(...nestedLists(child));
  }
  return found;
}

function listBlock(el: ElementNode, style: Style): string {
  const ordered = el.name === "ol";
  const start = Number.parseInt(el.attrs.start ?? "", 10);
  let n = Number.isFinite(start) ? start : 1;
  let width = 2;
  const out: string[] = [];
  for (const child of el.children) {
    if (child.kind !== "element") continue;
    if (child.name === "ul" || child.name === "ol") {
      const nested = listBlock(child, style);
      if (nested !== "") out.push(indent(nested, width));
      continue;
    }
    if (child.name !== "li") continue;
    const marker = ordered ? `${n++}. ` : "- ";
    width = marker.length;
    const own = new Collector(true);
    const inner = styleOf(child, style);
    own.walk(child.children, inner);
    const lines = own.takeLines().map((l) => writeLine(l));
    out.push(marker + lines.join(`  \n${" ".repeat(width)}`));
    for (const nested of nestedLists(child)) {
      const text = listBlock(nested, inner);
      if (text !== "") out.push(indent(text, width));
    }
  }
  return out.join("\n");
}

function rowsOf(el: ElementNode, into: ElementNode[]): void {
  for (const child of el.children) {
    if (child.kind !== "element" || child.name === "table") continue;
    if (child.name === "tr") into.push(child);
    else rowsOf(child, into);
  }
}

function tableBlock(el: ElementNode, style: Style): string {
  const trs: ElementNode[] = [];
  rowsOf(el, trs);
  const rows = trs
    .map((tr) =>
      tr.children
        .filter((c): c is ElementNode => c.kind === "element" && (c.name === "td" || c.name === "th"))
        .map((cell) => {
          const c = new Collector();
          c.walk(cell.children, styleOf(cell, style));
          return c.takeLines().map((l) => writeLine(l).replace(/\|/g, "\\|")).join(" ");
        }),
    )
    .filter((cells) => cells.some((c) => c.trim() !== ""));
  if (rows.length === 0) return "";
  const width = Math.max(...rows.map((r) => r.length));
  const line = (cells: string[]) => `| ${[...cells, ...Array(width - cells.length).fill(" ")].join(" | ")} |`;
  return [line(rows[0]!), `|${" --- |".repeat(width)}`, ...rows.slice(1).map(line)].join("\n");
}

// ---- the result ----------------------------------------------------------------------------------

const plainOf = (block: string) =>
  block
    .replace(/^#{1,6}\s+/, "")
    .replace(/\\(.)/g, "$1")
    .replace(/\*\*|~~|\*/g, "")
    .replace(/\s+/g, " ")
    .trim()
    .toLowerCase();

/** Trailing spaces and tabs go, but a hard break (two spaces before a line that follows) stays. */
function tidy(text: string): string {
  const lines = text.split("\n");
  const out = lines.map((line, i) => {
    const next = lines[i + 1];
    const hard = /[^ \t] {2}$/.test(line) && next !== undefined && next !== "";
    const bare = line.replace(/[ \t]+$/, "");
    return hard ? `${bare}  ` : bare;
  });
  return out.join("\n").replace(/\n{3,}/g, "\n\n").trim();
}

export function noteHtmlToMarkdown(html: string, options: { omitTitle?: string | null } = {}): string {
  const blocks = convert(parseHtml(html).children, plainStyle).filter((b) => b.trim() !== "");
  const title = options.omitTitle?.trim().toLowerCase();
  const wanted = title?.replace(/\s+/g, " ");
  if (wanted && blocks.length > 0) {
    // The title written again as the body's first line (a block of its own, or its paragraph's first line).
    const [first, ...rest] = blocks[0]!.split("  \n");
    if (plainOf(blocks[0]!) === wanted) blocks.shift();
    else if (rest.length > 0 && plainOf(first!) === wanted) blocks[0] = rest.join("  \n");
  }
  const kept = blocks.filter((b, i) => !(placeholders.has(b) && i > 0 && blocks[i - 1] === b));
  return tidy(kept.join("\n\n"));
}

/** The old description with the added Markdown under it, a blank line between. */
export function appendMarkdown(old: string | null | undefined, added: string): string {
  const base = (old ?? "").replace(/\s+$/, "");
  if (base.trim() === "") return added;
  if (added === "") return base;
  return `${base}\n\n${added}`;
}
