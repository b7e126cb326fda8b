// A note's HTML as Markdown: the note's lines and paragraphs, its headings (by tag or by a large
// font), lists, tables, code, quotes and links, with everything else kept as plain, escaped text.
import { readNote, textOf, type NoteTree } from "./html.ts";

export const imagePlaceholder = "(image not imported)";
export const attachmentPlaceholder = "(attachment not imported)";

type Style = { bold: boolean; italic: boolean; strike: boolean; code: boolean; link: string | null; size: number | null };
type Run = { text: string; style: Style };
type Line = Run[];

const plainStyle: Style = { bold: false, italic: false, strike: false, code: false, link: null, size: null };

// What each element does to the Markdown, by name.
const Role = { Inline: 0, Silent: 1, List: 2, Break: 3, Image: 4, Rule: 5, Heading: 6, Table: 7, Pre: 8, Quote: 9, Embed: 10, Block: 11 } as const;
type Role = (typeof Role)[keyof typeof Role];
const roles = new Map<string, Role>([
  ...["head", "script", "style", "title", "template"].map((name) => [name, Role.Silent] as const),
  ["ul", Role.List],
  ["ol", Role.List],
  ["br", Role.Break],
  ["img", Role.Image],
  ["hr", Role.Rule],
  ...["h1", "h2", "h3", "h4", "h5", "h6"].map((name) => [name, Role.Heading] as const),
  ["table", Role.Table],
  ["pre", Role.Pre],
  ["blockquote", Role.Quote],
  ...["object", "embed", "video", "audio", "iframe"].map((name) => [name, Role.Embed] as const),
  ...["div", "p", "li", "tr", "td", "th", "section", "article", "body", "html", "#root"].map((name) => [name, Role.Block] as const),
]);

/** A read note with the role of each of its element names. */
type Doc = { tree: NoteTree; roles: Role[] };

const nameOf = (doc: Doc, n: number) => doc.tree.names[doc.tree.name[n]!]!;
const roleOf = (doc: Doc, n: number) => doc.roles[doc.tree.name[n]!]!;
const isText = (doc: Doc, n: number) => doc.tree.name[n]! < 0;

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
    out.set(
      part.slice(0, colon).trim().toLowerCase(),
      part
        .slice(colon + 1)
        .trim()
        .toLowerCase(),
    );
  }
  return out;
}

const styleTags = new Set(["b", "strong", "i", "em", "s", "strike", "del", "tt", "code", "kbd", "samp", "a"]);

function styleOf(doc: Doc, n: number, outer: Style): Style {
  const name = nameOf(doc, n);
  const attrs = doc.tree.attrs[n]!;
  const css = attrs.style;
  if (!styleTags.has(name) && css === undefined) return outer;
  const s: Style = { bold: outer.bold, italic: outer.italic, strike: outer.strike, code: outer.code, link: outer.link, size: outer.size };
  switch (name) {
    case "b":
    case "strong":
      s.bold = true;
      break;
    case "i":
    case "em":
      s.italic = true;
      break;
    case "s":
    case "strike":
    case "del":
      s.strike = true;
      break;
    case "tt":
    case "code":
    case "kbd":
    case "samp":
      s.code = true;
      break;
    case "a": {
      const href = attrs.href;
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

const needsEscape = /[\\`*[\]<_~&]/;

/** "\\", "`", "*", "[", "]" and "<": the characters that always get a backslash. */
const isMarkChar = (c: number) => c === 92 || c === 96 || c === 42 || c === 91 || c === 93 || c === 60;

/**
 * A backslash before each mark character. Built as code units rather than by a global replace, whose
 * cost per match makes a text of nothing but marks (a megabyte of "<") take a fifth of a second.
 */
function escapeMarks(text: string): string {
  let marks = 0;
  for (let i = 0; i < text.length; i++) if (isMarkChar(text.charCodeAt(i))) marks++;
  if (marks === 0) return text;
  const units = new Uint16Array(text.length + marks);
  let at = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (isMarkChar(c)) units[at++] = 92;
    units[at++] = c;
  }
  // In slices, as an argument list has a length limit; `apply` takes the typed array as it is, where
  // spreading it would go through its iterator.
  let out = "";
  for (let from = 0; from < units.length; from += 8192) out += String.fromCharCode.apply(null, units.subarray(from, from + 8192) as unknown as number[]);
  return out;
}

function escapePlain(text: string): string {
  if (!needsEscape.test(text)) return text;
  let out = escapeMarks(text);
  if (out.includes("_")) out = out.replace(/(?<![\p{L}\p{N}])_|_(?![\p{L}\p{N}])/gu, "\\_");
  if (out.includes("~")) out = out.replace(/~~/g, "\\~\\~");
  if (out.includes("&")) out = out.replace(/&(?=#?[A-Za-z0-9]+;)/g, "\\&");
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
  const bits = (style.link !== null ? 1 : 0) | (style.bold && !noBold ? 2 : 0) | (style.italic ? 4 : 0) | (style.strike ? 8 : 0) | (style.code ? 16 : 0);
  return bits & ~((1 << level) - 1);
}

function levelValue(style: Style, level: number, noBold: boolean): string | boolean | null {
  switch (level) {
    case 0:
      return style.link;
    case 1:
      return noBold ? false : style.bold;
    case 2:
      return style.italic;
    case 3:
      return style.strike;
    default:
      return style.code;
  }
}

function joined(runs: readonly Run[], from: number, to: number): string {
  if (to === from + 1) return runs[from]!.text;
  let text = "";
  for (let i = from; i < to; i++) text += runs[i]!.text;
  return text;
}

/**
 * Runs `from`..`to` written with their marks, grouping equal neighbours level by level. Runs with no
 * marks left from `level` inwards form one group at every level, so they are written in one go.
 */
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
      // A bare address: NUL marks where the wrapped text begins and ends, so the address replaces just that.
      // eslint-disable-next-line no-control-regex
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

// Text that collapsing white space would change: in plain runs, and in code runs.
const looseSpace = /[\t\n\r\f]| {2}/;
const breakOrTab = /[\r\n\t]/;

/** White space of each run collapsed, leading spaces dropped after a space, trailing white space trimmed. */
function normalise(line: Line): Run[] {
  const out: Run[] = [];
  let afterSpace = true;
  for (const run of line) {
    const raw = run.text;
    let text = raw;
    if (run.style.code) {
      if (breakOrTab.test(raw)) text = raw.replace(/[\r\n\t]/g, " ");
    } else if (looseSpace.test(raw)) text = raw.replace(/[ \t\n\r\f]+/g, " ");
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

/**
 * What a list item, a cell or a heading holds, in order: runs of its own lines, and the blocks met
 * among them (a quote, code, an image, a table), so that none of it is lost.
 */
type Part = { lines: Run[][] } | { block: string };

class Collector {
  blocks: string[] = [];
  private lines: Line[] = [];
  private current: Line = [];
  /** For an item, a cell or a heading: its parts instead of paragraphs. */
  private readonly parts: Part[] | null;

  constructor(
    private readonly doc: Doc,
    private readonly skipLists = false,
    asParts = false,
  ) {
    this.parts = asParts ? [] : null;
  }

  /** The children of node `n`. */
  walk(n: number, style: Style): void {
    const next = this.doc.tree.next;
    for (let child = this.doc.tree.first[n]!; child >= 0; child = next[child]!) this.node(child, style);
  }

  private breakLine(): void {
    if (this.current.length > 0) this.lines.push(this.current);
    this.current = [];
  }

  /** The parts gathered so far (a collector made `asParts`). */
  takeParts(): Part[] {
    this.flush();
    return this.parts!.splice(0);
  }

  /** The pending lines become paragraphs, or a part of their own. */
  flush(): void {
    this.breakLine();
    if (this.parts) {
      const lines = this.lines.map(normalise).filter((l) => l.length > 0);
      if (lines.length > 0) this.parts.push({ lines });
      this.lines = [];
      return;
    }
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

  private node(n: number, style: Style): void {
    const doc = this.doc;
    if (isText(doc, n)) {
      this.current.push({ text: textOf(doc.tree, n), style });
      return;
    }
    const role = roleOf(doc, n);
    if (role === Role.Silent) return;
    if (this.skipLists && role === Role.List) return;
    const inner = styleOf(doc, n, style);
    switch (role) {
      case Role.Break:
        this.lines.push(this.current);
        this.current = [];
        return;
      case Role.Image:
        return this.block(imagePlaceholder);
      case Role.Rule:
        return this.block("---");
      case Role.Heading: {
        // The heading's own text on one line; the blocks inside it follow it.
        const sub = new Collector(doc, false, true);
        sub.walk(n, inner);
        const parts = sub.takeParts();
        const text = parts
          .flatMap((p) => ("lines" in p ? p.lines.map((l) => writeRuns(l, 0, true)) : []))
          .join(" ")
          .trim();
        this.block(text === "" ? "" : `${"#".repeat(Number(nameOf(doc, n)[1]))} ${text}`);
        for (const p of parts) if ("block" in p) this.block(p.block);
        return;
      }
      case Role.List:
        return this.block(listBlock(doc, n, inner));
      case Role.Table:
        return this.block(tableBlock(doc, n, inner));
      case Role.Pre:
        return this.block(preBlock(doc, n));
      case Role.Quote: {
        const quoted = convert(doc, n, inner).join("\n\n");
        return this.block(
          quoted === ""
            ? ""
            : quoted
                .split("\n")
                .map((l) => (l === "" ? ">" : `> ${l}`))
                .join("\n"),
        );
      }
      case Role.Embed: {
        const content = convert(doc, n, inner);
        for (const text of content.length > 0 ? content : [attachmentPlaceholder]) this.block(text);
        return;
      }
      case Role.Block:
        this.breakLine();
        this.walk(n, inner);
        this.breakLine();
        return;
      default:
        this.walk(n, inner);
    }
  }

  private block(text: string): void {
    this.flush();
    if (text === "") return;
    if (this.parts) this.parts.push({ block: text });
    else this.blocks.push(text);
  }
}

/** The blocks of node `n`'s children. */
function convert(doc: Doc, n: number, style: Style): string[] {
  const c = new Collector(doc);
  c.walk(n, style);
  c.flush();
  return c.blocks;
}

function plainTextOf(doc: Doc, n: number, into: string[]): void {
  if (isText(doc, n)) into.push(textOf(doc.tree, n));
  else if (nameOf(doc, n) === "br") into.push("\n");
  else if (roleOf(doc, n) !== Role.Silent) for (let c = doc.tree.first[n]!; c >= 0; c = doc.tree.next[c]!) plainTextOf(doc, c, into);
}

function preBlock(doc: Doc, n: number): string {
  const parts: string[] = [];
  plainTextOf(doc, n, parts);
  const text = parts
    .join("")
    .replace(/^[\r\n]+/, "")
    .replace(/\s+$/, "")
    .replace(/```/g, "'''");
  return text === "" ? "" : `\`\`\`\n${text}\n\`\`\``;
}

const indent = (text: string, width: number) =>
  text
    .split("\n")
    .map((l) => (l === "" ? l : " ".repeat(width) + l))
    .join("\n");

/** The lists inside node `n`, outermost only. */
function nestedLists(doc: Doc, n: number, found: number[]): number[] {
  for (let c = doc.tree.first[n]!; c >= 0; c = doc.tree.next[c]!) {
    if (isText(doc, c)) continue;
    if (roleOf(doc, c) === Role.List) found.push(c);
    else nestedLists(doc, c, found);
  }
  return found;
}

function listBlock(doc: Doc, n: number, style: Style): string {
  const ordered = nameOf(doc, n) === "ol";
  const start = Number.parseInt(doc.tree.attrs[n]!.start ?? "", 10);
  let count = Number.isFinite(start) ? start : 1;
  let width = 2;
  const out: string[] = [];
  for (let child = doc.tree.first[n]!; child >= 0; child = doc.tree.next[child]!) {
    if (isText(doc, child)) continue;
    if (roleOf(doc, child) === Role.List) {
      const nested = listBlock(doc, child, style);
      if (nested !== "") out.push(indent(nested, width));
      continue;
    }
    if (nameOf(doc, child) !== "li") continue;
    const marker = ordered ? `${count++}. ` : "- ";
    width = marker.length;
    const own = new Collector(doc, true, true);
    const inner = styleOf(doc, child, style);
    own.walk(child, inner);
    // The item's lines after the marker, the blocks in it as paragraphs of the item, all indented.
    const text = own
      .takeParts()
      .map((p) => ("lines" in p ? p.lines.map((l) => writeLine(l)).join("  \n") : p.block))
      .join("\n\n");
    out.push(
      marker +
        text
          .split("\n")
          .map((l, i) => (i === 0 || l === "" ? l : " ".repeat(width) + l))
          .join("\n"),
    );
    for (const nested of nestedLists(doc, child, [])) {
      const text = listBlock(doc, nested, inner);
      if (text !== "") out.push(indent(text, width));
    }
  }
  return out.join("\n");
}

function rowsOf(doc: Doc, n: number, into: number[]): void {
  for (let c = doc.tree.first[n]!; c >= 0; c = doc.tree.next[c]!) {
    if (isText(doc, c)) continue;
    const name = nameOf(doc, c);
    if (name === "table") continue;
    if (name === "tr") into.push(c);
    else rowsOf(doc, c, into);
  }
}

function cellsOf(doc: Doc, tr: number): number[] {
  const cells: number[] = [];
  for (let c = doc.tree.first[tr]!; c >= 0; c = doc.tree.next[c]!) {
    if (isText(doc, c)) continue;
    const name = nameOf(doc, c);
    if (name === "td" || name === "th") cells.push(c);
  }
  return cells;
}

function tableBlock(doc: Doc, n: number, style: Style): string {
  const trs: number[] = [];
  rowsOf(doc, n, trs);
  const rows = trs
    .map((tr) =>
      cellsOf(doc, tr).map((cell) => {
        // A cell is one line: its lines, and the lines of the blocks in it, joined by spaces.
        const c = new Collector(doc, false, true);
        c.walk(cell, styleOf(doc, cell, style));
        return c
          .takeParts()
          .flatMap((p) => ("lines" in p ? p.lines.map((l) => writeLine(l)) : p.block.split("\n").filter((l) => l.trim() !== "")))
          .map((l) => l.replace(/\|/g, "\\|"))
          .join(" ");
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

const isSpaceOrTab = (c: number) => c === 32 || c === 9;

/** Trailing spaces and tabs go, but a hard break (two spaces before a line that follows) stays. */
function tidy(text: string): string {
  let out = "";
  let kept = 0;
  let start = 0;
  for (;;) {
    const newline = text.indexOf("\n", start);
    const end = newline < 0 ? text.length : newline;
    if (end > start && isSpaceOrTab(text.charCodeAt(end - 1))) {
      const hard =
        end - start >= 3 &&
        text.charCodeAt(end - 1) === 32 &&
        text.charCodeAt(end - 2) === 32 &&
        !isSpaceOrTab(text.charCodeAt(end - 3)) &&
        newline >= 0 &&
        newline + 1 < text.length &&
        text.charCodeAt(newline + 1) !== 10;
      if (!hard) {
        let bare = end;
        while (bare > start && isSpaceOrTab(text.charCodeAt(bare - 1))) bare--;
        out += text.slice(kept, bare);
        kept = end;
      }
    }
    if (newline < 0) break;
    start = newline + 1;
  }
  out = kept === 0 ? text : out + text.slice(kept);
  return (out.includes("\n\n\n") ? out.replace(/\n{3,}/g, "\n\n") : out).trim();
}

const isPlaceholder = (block: string) => block === imagePlaceholder || block === attachmentPlaceholder;

export function noteHtmlToMarkdown(html: string, options: { omitTitle?: string | null } = {}): string {
  const tree = readNote(html);
  const doc: Doc = { tree, roles: tree.names.map((name) => roles.get(name) ?? Role.Inline) };
  const blocks = convert(doc, 0, plainStyle).filter((b) => b.trim() !== "");
  const title = options.omitTitle?.trim().toLowerCase();
  const wanted = title?.replace(/\s+/g, " ");
  if (wanted && blocks.length > 0) {
    // The title written again as the body's first line (a block of its own, or its paragraph's first line).
    const [first, ...rest] = blocks[0]!.split("  \n");
    if (plainOf(blocks[0]!) === wanted) blocks.shift();
    else if (rest.length > 0 && plainOf(first!) === wanted) blocks[0] = rest.join("  \n");
  }
  const kept = blocks.filter((b, i) => !(isPlaceholder(b) && i > 0 && blocks[i - 1] === b));
  return tidy(kept.join("\n\n"));
}

/** The old description with the added Markdown under it, a blank line between. */
export function appendMarkdown(old: string | null | undefined, added: string): string {
  const base = (old ?? "").replace(/\s+$/, "");
  if (base.trim() === "") return added;
  if (added === "") return base;
  return `${base}\n\n${added}`;
}
