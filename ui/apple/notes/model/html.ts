// A small, tolerant reader of a note's HTML into flat tables (or a tree of nodes): no document model, linear in its input.
// Elements nest at most `maxNesting` deep in what it reads; deeper ones give their text (and their
// line breaks, images and rules) to the deepest element kept, so a note nested thousands deep still
// reads whole and everything that walks the tree stays far from the stack's end. The deepest element
// kept is always one that holds text: a list, table or row is kept only with room for its items or
// cells below it.

export type TextNode = { kind: "text"; text: string };
export type ElementNode = { kind: "element"; name: string; attrs: Record<string, string>; children: Node[] };
export type Node = TextNode | ElementNode;

/** How deep elements nest in a read note; what lies deeper is kept in the element at this depth. */
export const maxNesting = 256;

/** The levels an element needs below it before text inside it is written (a list's items, a table's cells). */
const roomBelow = (name: string): number =>
  name === "table" || name === "tbody" || name === "thead" || name === "tfoot" ? 2 : name === "tr" || name === "ul" || name === "ol" ? 1 : 0;

const voidElements = new Set(["br", "img", "hr", "meta", "link", "input", "col", "wbr", "area", "base", "embed", "source", "track", "param"]);
const rawElements = new Set(["script", "style", "title", "template"]);

const named = new Map<string, string>(
  Object.entries({
    amp: "&",
    lt: "<",
    gt: ">",
    quot: '"',
    apos: "'",
    nbsp: " ",
    ensp: " ",
    emsp: " ",
    thinsp: " ",
    ndash: "–",
    mdash: "—",
    hellip: "…",
    lsquo: "‘",
    rsquo: "’",
    ldquo: "“",
    rdquo: "”",
    laquo: "«",
    raquo: "»",
    bull: "•",
    middot: "·",
    copy: "©",
    reg: "®",
    trade: "™",
    deg: "°",
    plusmn: "±",
    times: "×",
    divide: "÷",
    frac12: "½",
    frac14: "¼",
    frac34: "¾",
    pound: "£",
    euro: "€",
    yen: "¥",
    cent: "¢",
    sect: "§",
    para: "¶",
    larr: "←",
    rarr: "→",
    uarr: "↑",
    darr: "↓",
    harr: "↔",
    check: "✓",
    zwnj: "",
    zwj: "",
    shy: "",
    lrm: "",
    rlm: "",
  }),
);

function codePoint(n: number): string {
  if (!Number.isFinite(n) || n <= 0 || n > 0x10ffff) return "";
  if (n >= 0xd800 && n <= 0xdfff) return "";
  if (n === 160) return " ";
  if (n === 8203 || n === 65279) return "";
  return String.fromCodePoint(n);
}

const isDigit = (c: number) => c >= 48 && c <= 57;
const hexValue = (c: number) => (c >= 48 && c <= 57 ? c - 48 : c >= 97 && c <= 102 ? c - 87 : c >= 65 && c <= 70 ? c - 55 : -1);
const isAlnum = (c: number) => (c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122);

/** What the last `readEntity` decoded. */
let entityText = "";

/**
 * The end of the character reference at `at` ("&" there), its text left in `entityText`, or -1 when
 * none starts there: "&#" and up to 8 digits, "&#x" and up to 7 hex digits (";" optional for both),
 * or "&", a name of up to 32 letters and digits, and ";".
 */
function readEntity(text: string, at: number): number {
  let i = at + 1;
  const c = text.charCodeAt(i);
  if (c === 35) {
    i++;
    let n = 0;
    if (isDigit(text.charCodeAt(i))) {
      const last = i + 8;
      while (i < last && isDigit(text.charCodeAt(i))) n = n * 10 + (text.charCodeAt(i++) - 48);
    } else {
      const x = text.charCodeAt(i);
      if (x !== 120 && x !== 88) return -1;
      i++;
      const first = i;
      const last = i + 7;
      for (let d: number; i < last && (d = hexValue(text.charCodeAt(i))) >= 0; i++) n = n * 16 + d;
      if (i === first) return -1;
    }
    entityText = codePoint(n);
    return text.charCodeAt(i) === 59 ? i + 1 : i;
  }
  if (!((c >= 65 && c <= 90) || (c >= 97 && c <= 122))) return -1;
  const last = at + 33;
  i++;
  while (i < last && isAlnum(text.charCodeAt(i))) i++;
  if (text.charCodeAt(i) !== 59) return -1;
  const name = text.slice(at + 1, i);
  entityText = named.get(name) ?? named.get(name.toLowerCase()) ?? "";
  return i + 1;
}

/** Character references decoded: numeric ones (";" optional) and the named ones a note holds. */
export function decodeEntities(text: string): string {
  let amp = text.indexOf("&");
  if (amp < 0) return text;
  let out = "";
  let from = 0;
  while (amp >= 0) {
    const end = readEntity(text, amp);
    if (end < 0) {
      amp = text.indexOf("&", amp + 1);
      continue;
    }
    out += text.slice(from, amp) + entityText;
    from = end;
    amp = text.indexOf("&", end);
  }
  return from === 0 ? text : out + text.slice(from);
}

const isNameStart = (c: number) => (c >= 65 && c <= 90) || (c >= 97 && c <= 122);
const isNameChar = (c: number) => isNameStart(c) || (c >= 48 && c <= 57) || c === 58 || c === 45;
const isSpace = (c: number) => c === 32 || c === 9 || c === 10 || c === 13 || c === 12;

/** The attributes of every tag that has none: shared, never written. */
const noAttributes: Record<string, string> = Object.freeze(Object.create(null) as Record<string, string>);

// What the last `readTag` found.
let tagClosing = false;
let tagName = "";
let tagAttrs: Record<string, string> = noAttributes;
let tagSelfClosing = false;

/**
 * The end of the tag starting at `at` ("<" there), what it holds left in the `tag…` variables, or -1
 * when none starts there. A "<" inside an attribute's name ends the try, so a run of "<" without ">"
 * costs one step each.
 */
function readTag(html: string, at: number): number {
  let i = at + 1;
  const closing = html.charCodeAt(i) === 47;
  if (closing) i++;
  if (!isNameStart(html.charCodeAt(i))) return -1;
  const nameStart = i;
  while (i < html.length && isNameChar(html.charCodeAt(i))) i++;
  const name = html.slice(nameStart, i).toLowerCase();
  let attrs: Record<string, string> = noAttributes;
  for (;;) {
    while (i < html.length && isSpace(html.charCodeAt(i))) i++;
    if (i >= html.length) return -1;
    const c = html.charCodeAt(i);
    let end = -1;
    if (c === 62) end = i + 1;
    else if (c === 47 && html.charCodeAt(i + 1) === 62) end = i + 2;
    if (end >= 0) {
      tagClosing = closing;
      tagName = name;
      tagAttrs = attrs;
      tagSelfClosing = c === 47;
      return end;
    }
    if (c === 47) {
      i++;
      continue;
    }
    if (c === 60) return -1;
    const attrStart = i;
    while (i < html.length) {
      const d = html.charCodeAt(i);
      if (isSpace(d) || d === 47 || d === 62 || d === 61 || d === 60) break;
      i++;
    }
    if (i === attrStart) return -1;
    const attr = html.slice(attrStart, i).toLowerCase();
    while (i < html.length && isSpace(html.charCodeAt(i))) i++;
    let value = "";
    if (html.charCodeAt(i) === 61) {
      i++;
      while (i < html.length && isSpace(html.charCodeAt(i))) i++;
      const q = html.charCodeAt(i);
      if (q === 34 || q === 39) {
        const close = html.indexOf(q === 34 ? '"' : "'", i + 1);
        if (close < 0) return -1;
        value = html.slice(i + 1, close);
        i = close + 1;
      } else {
        const valueStart = i;
        while (i < html.length && !isSpace(html.charCodeAt(i)) && html.charCodeAt(i) !== 62) i++;
        value = html.slice(valueStart, i);
      }
    }
    if (attrs === noAttributes) attrs = Object.create(null) as Record<string, string>;
    if (!(attr in attrs)) attrs[attr] = decodeEntities(value);
  }
}

const closesLi = (open: string) => (open === "li" ? 1 : open === "ul" || open === "ol" ? -1 : 0);
const closesCell = (open: string) => (open === "td" || open === "th" ? 1 : open === "tr" || open === "table" ? -1 : 0);
const closesRow = (open: string) => (open === "tr" ? 1 : open === "table" ? -1 : 0);
const closesP = (open: string) =>
  open === "p" ? 1 : open === "div" || open === "li" || open === "td" || open === "th" || open === "blockquote" || open === "body" ? -1 : 0;

/**
 * Whether an opening `name` closes an open element (nearest first, stopping at a guard): the open
 * element's depth, or -1.
 */
function implicitlyClosed(name: string, open: readonly string[], depth: number): number {
  const rule = name === "li" ? closesLi : name === "td" || name === "th" ? closesCell : name === "tr" ? closesRow : name === "p" ? closesP : null;
  if (rule === null) return -1;
  for (let at = depth; at > 0; at--) {
    const verdict = rule(open[at]!);
    if (verdict < 0) return -1;
    if (verdict > 0) return at;
  }
  return -1;
}

/**
 * A note read into flat tables, node 0 its root: for node n, `name[n]` indexes `names` (-1 for text),
 * `parent`, `first` (child) and `next` (sibling) link the tree (-1 for none), and `attrs[n]` holds an
 * element's attributes. A text node's text is `html` from `textFrom[n]` to `textTo[n]`, undecoded, or
 * `joined.get(n)` where comments cut it in pieces; `textOf` gives it decoded. Few objects, so a big
 * note costs the garbage collector little.
 */
export type NoteTree = {
  html: string;
  count: number;
  names: string[];
  name: Int32Array;
  parent: Int32Array;
  first: Int32Array;
  next: Int32Array;
  textFrom: Int32Array;
  textTo: Int32Array;
  joined: Map<number, string>;
  attrs: Record<string, string>[];
};

export function textOf(tree: NoteTree, n: number): string {
  const joined = tree.joined.get(n);
  return decodeEntities(joined ?? tree.html.slice(tree.textFrom[n]!, tree.textTo[n]!));
}

function grown(table: Int32Array, size: number): Int32Array {
  const bigger = new Int32Array(size);
  bigger.set(table);
  return bigger;
}

export function readNote(html: string): NoteTree {
  let capacity = Math.max(64, html.length >> 4);
  const tree: NoteTree = {
    html,
    count: 1,
    names: ["#root"],
    name: new Int32Array(capacity),
    parent: new Int32Array(capacity).fill(-1, 0, 1),
    first: new Int32Array(capacity).fill(-1, 0, 1),
    next: new Int32Array(capacity).fill(-1, 0, 1),
    textFrom: new Int32Array(capacity),
    textTo: new Int32Array(capacity),
    joined: new Map(),
    attrs: [{}],
  };
  const nameIds = new Map<string, number>([["#root", 0]]);
  // The last child of each node so far, for appending.
  let last: Int32Array = new Int32Array(capacity).fill(-1, 0, 1);
  const add = (parent: number, name: number, attrs: Record<string, string>): number => {
    if (tree.count === capacity) {
      capacity *= 2;
      tree.name = grown(tree.name, capacity);
      tree.parent = grown(tree.parent, capacity);
      tree.first = grown(tree.first, capacity);
      tree.next = grown(tree.next, capacity);
      tree.textFrom = grown(tree.textFrom, capacity);
      tree.textTo = grown(tree.textTo, capacity);
      last = grown(last, capacity);
    }
    const n = tree.count++;
    tree.name[n] = name;
    tree.parent[n] = parent;
    tree.first[n] = -1;
    tree.next[n] = -1;
    last[n] = -1;
    tree.attrs.push(attrs);
    const before = last[parent]!;
    if (before < 0) tree.first[parent] = n;
    else tree.next[before] = n;
    last[parent] = n;
    return n;
  };
  // The open elements, `depth` the innermost, with their names and their depth in the tree (past
  // `maxNesting`, an open element stands for the deepest one kept, and has its depth).
  const open: number[] = [0];
  const openNames: string[] = ["#root"];
  const level: number[] = [0];
  let depth = 0;
  // The text gathered since the last tag: html[textFrom, textTo), or `pieces` once comments cut it.
  let textFrom = 0;
  let textTo = 0;
  let pieces: string | null = null;
  const gather = (from: number, to: number) => {
    if (from === to) return;
    if (textFrom === textTo && pieces === null) {
      textFrom = from;
      textTo = to;
    } else if (pieces === null && textTo === from) textTo = to;
    else pieces = (pieces ?? html.slice(textFrom, textTo)) + html.slice(from, to);
  };
  const flush = () => {
    if (pieces === null && textFrom === textTo) return;
    const n = add(open[depth]!, -1, noAttributes);
    tree.textFrom[n] = textFrom;
    tree.textTo[n] = textTo;
    if (pieces !== null) tree.joined.set(n, pieces);
    textFrom = textTo = 0;
    pieces = null;
  };
  // Where the next ">" is, remembered so that many "<" without a ">" after them stay cheap.
  let nextGt = -2;
  let i = 0;
  while (i < html.length) {
    const lt = html.indexOf("<", i);
    if (lt < 0) {
      gather(i, html.length);
      break;
    }
    gather(i, lt);
    i = lt;
    const c = html.charCodeAt(i + 1);
    if (c === 33 && html.startsWith("<!--", i)) {
      const end = html.indexOf("-->", i + 4);
      i = end < 0 ? html.length : end + 3;
      continue;
    }
    if (c === 33 || c === 63) {
      const end = html.indexOf(">", i + 2);
      i = end < 0 ? html.length : end + 1;
      continue;
    }
    if (nextGt !== -1 && nextGt < i) nextGt = html.indexOf(">", i);
    if (nextGt === -1) {
      // No ">" is left, so no tag either: the rest is text, up to a declaration that runs to the end.
      const declaration = html.slice(i).search(/<[!?]/);
      gather(i, declaration < 0 ? html.length : i + declaration);
      break;
    }
    const end = readTag(html, i);
    if (end < 0) {
      gather(i, i + 1);
      i += 1;
      continue;
    }
    flush();
    i = end;
    let nameId = nameIds.get(tagName);
    if (nameId === undefined) {
      nameId = tree.names.length;
      tree.names.push(tagName);
      nameIds.set(tagName, nameId);
    }
    const name = tree.names[nameId]!;
    if (tagClosing) {
      for (let at = depth; at > 0; at--) {
        if (openNames[at] === name) {
          depth = at - 1;
          break;
        }
      }
      continue;
    }
    const closed = implicitlyClosed(name, openNames, depth);
    if (closed > 0) depth = closed - 1;
    const holds = !tagSelfClosing && !voidElements.has(name);
    if (holds && !rawElements.has(name) && level[depth]! + 1 + roomBelow(name) > maxNesting) {
      // Too deep to nest: still open by name (closing tags and the nesting rules see it), but its
      // content goes to the deepest element kept.
      depth++;
      open[depth] = open[depth - 1]!;
      openNames[depth] = name;
      level[depth] = level[depth - 1]!;
      continue;
    }
    const element = add(open[depth]!, nameId, tagAttrs);
    if (rawElements.has(name) && !tagSelfClosing) {
      // Their content is skipped up to their closing tag.
      const closing = new RegExp(`</${name}`, "gi");
      closing.lastIndex = i;
      const found = closing.exec(html);
      if (!found) {
        i = html.length;
      } else {
        const gt = html.indexOf(">", found.index);
        i = gt < 0 ? html.length : gt + 1;
      }
      continue;
    }
    if (holds) {
      depth++;
      level[depth] = level[depth - 1]! + 1;
      open[depth] = element;
      openNames[depth] = name;
    }
  }
  flush();
  return tree;
}

/** The note read as a tree of nodes. */
export function parseHtml(html: string): ElementNode {
  const tree = readNote(html);
  const nodes: Node[] = [];
  for (let n = 0; n < tree.count; n++) {
    const nameId = tree.name[n]!;
    const node: Node =
      nameId < 0 ? { kind: "text", text: textOf(tree, n) } : { kind: "element", name: tree.names[nameId]!, attrs: tree.attrs[n]!, children: [] };
    nodes.push(node);
    if (n > 0) (nodes[tree.parent[n]!] as ElementNode).children.push(node);
  }
  return nodes[0] as ElementNode;
}
