// A small, tolerant reader of a note's HTML into a tree: no document model, linear in its input.

export type TextNode = { kind: "text"; text: string };
export type ElementNode = { kind: "element"; name: string; attrs: Record<string, string>; children: Node[] };
export type Node = TextNode | ElementNode;

const voidElements = new Set(["br", "img", "hr", "meta", "link", "input", "col", "wbr", "area", "base", "embed", "source", "track", "param"]);
const rawElements = new Set(["script", "style", "title", "template"]);

const named: Record<string, string> = {
  amp: "&", lt: "<", gt: ">", quot: '"', apos: "'", nbsp: " ", ensp: " ", emsp: " ", thinsp: " ",
  ndash: "–", mdash: "—", hellip: "…", lsquo: "‘", rsquo: "’", ldquo: "“", rdquo: "”", laquo: "«", raquo: "»",
  bull: "•", middot: "·", copy: "©", reg: "®", trade: "™", deg: "°", plusmn: "±", times: "×", divide: "÷",
  frac12: "½", frac14: "¼", frac34: "¾", pound: "£", euro: "€", yen: "¥", cent: "¢", sect: "§", para: "¶",
  larr: "←", rarr: "→", uarr: "↑", darr: "↓", harr: "↔", check: "✓", zwnj: "", zwj: "", shy: "", lrm: "", rlm: "",
};

function codePoint(n: number): string {
  if (!Number.isFinite(n) || n <= 0 || n > 0x10ffff) return "";
  if (n >= 0xd800 && n <= 0xdfff) return "";
  if (n === 160) return " ";
  if (n === 8203 || n === 65279) return "";
  return String.fromCodePoint(n);
}

/** Character references decoded: numeric ones (";" optional) and the named ones a note holds. */
export function decodeEntities(text: string): string {
  if (!text.includes("&")) return text;
  return text.replace(/&(?:#(\d{1,8});?|#[xX]([0-9a-fA-F]{1,7});?|([A-Za-z][A-Za-z0-9]{0,31});)/g, (_whole, dec: string, hex: string, name: string) => {
    if (dec !== undefined) return codePoint(parseInt(dec, 10));
    if (hex !== undefined) return codePoint(parseInt(hex, 16));
    if (Object.hasOwn(named, name)) return named[name]!;
    const low = name.toLowerCase();
    if (Object.hasOwn(named, low)) return named[low]!;
    return "";
  });
}

const isNameStart = (c: number) => (c >= 65 && c <= 90) || (c >= 97 && c <= 122);
const isNameChar = (c: number) => isNameStart(c) || (c >= 48 && c <= 57) || c === 58 || c === 45;
const isSpace = (c: number) => c === 32 || c === 9 || c === 10 || c === 13 || c === 12;

/** The attributes of every tag that has none: shared, never written. */
const noAttributes: Record<string, string> = Object.freeze(Object.create(null) as Record<string, string>);

type Tag = { closing: boolean; name: string; attrs: Record<string, string>; selfClosing: boolean; end: number };

/**
 * The tag starting at `at` ("<" there), or null when none starts there. A "<" inside an attribute's
 * name ends the try, so a run of "<" without ">" costs one step each.
 */
function readTag(html: string, at: number): Tag | null {
  let i = at + 1;
  const closing = html.charCodeAt(i) === 47;
  if (closing) i++;
  if (!isNameStart(html.charCodeAt(i))) return null;
  const nameStart = i;
  while (i < html.length && isNameChar(html.charCodeAt(i))) i++;
  const name = html.slice(nameStart, i).toLowerCase();
  let attrs: Record<string, string> = noAttributes;
  for (;;) {
    while (i < html.length && isSpace(html.charCodeAt(i))) i++;
    if (i >= html.length) return null;
    const c = html.charCodeAt(i);
    if (c === 62) return { closing, name, attrs, selfClosing: false, end: i + 1 };
    if (c === 47) {
      if (html.charCodeAt(i + 1) === 62) return { closing, name, attrs, selfClosing: true, end: i + 2 };
      i++;
      continue;
    }
    if (c === 60) return null;
    const attrStart = i;
    while (i < html.length) {
      const d = html.charCodeAt(i);
      if (isSpace(d) || d === 47 || d === 62 || d === 61 || d === 60) break;
      i++;
    }
    if (i === attrStart) return null;
    const attr = html.slice(attrStart, i).toLowerCase();
    while (i < html.length && isSpace(html.charCodeAt(i))) i++;
    let value = "";
    if (html.charCodeAt(i) === 61) {
      i++;
      while (i < html.length && isSpace(html.charCodeAt(i))) i++;
      const q = html.charCodeAt(i);
      if (q === 34 || q === 39) {
        const close = html.indexOf(q === 34 ? '"' : "'", i + 1);
        if (close < 0) return null;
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

/** Whether an opening `name` closes an open element, and which (nearest first, stopping at a guard). */
const implicitCloses = new Map<string, { closes: string[]; guards: string[] }>([
  ["li", { closes: ["li"], guards: ["ul", "ol"] }],
  ["td", { closes: ["td", "th"], guards: ["tr", "table"] }],
  ["th", { closes: ["td", "th"], guards: ["tr", "table"] }],
  ["tr", { closes: ["tr"], guards: ["table"] }],
  ["p", { closes: ["p"], guards: ["div", "li", "td", "th", "blockquote", "body"] }],
]);

export function parseHtml(html: string): ElementNode {
  const root: ElementNode = { kind: "element", name: "#root", attrs: {}, children: [] };
  const stack: ElementNode[] = [root];
  const top = () => stack[stack.length - 1]!;
  let text = "";
  const flush = () => {
    if (text !== "") top().children.push({ kind: "text", text: decodeEntities(text) });
    text = "";
  };
  // Where the next ">" is, remembered so that many "<" without a ">" after them stay cheap.
  let nextGt = -2;
  let i = 0;
  while (i < html.length) {
    const lt = html.indexOf("<", i);
    if (lt < 0) {
      text += html.slice(i);
      break;
    }
    if (lt > i) text = text === "" ? html.slice(i, lt) : text + html.slice(i, lt);
    i = lt;
    if (html.startsWith("<!--", i)) {
      const end = html.indexOf("-->", i + 4);
      i = end < 0 ? html.length : end + 3;
      continue;
    }
    const c = html.charCodeAt(i + 1);
    if (c === 33 || c === 63) {
      const end = html.indexOf(">", i + 2);
      i = end < 0 ? html.length : end + 1;
      continue;
    }
    if (nextGt !== -1 && nextGt < i) nextGt = html.indexOf(">", i);
    if (nextGt === -1) {
      // No ">" is left, so no tag either: the rest is text, up to a declaration that runs to the end.
      const rest = html.slice(i);
      const declaration = rest.search(/<[!?]/);
      text += declaration < 0 ? rest : rest.slice(0, declaration);
      break;
    }
    const tag = readTag(html, i);
    if (!tag) {
      text += "<";
      i += 1;
      continue;
    }
    flush();
    i = tag.end;
    if (tag.closing) {
      for (let at = stack.length - 1; at > 0; at--) {
        if (stack[at]!.name === tag.name) {
          stack.length = at;
          break;
        }
      }
      continue;
    }
    const rule = implicitCloses.get(tag.name);
    if (rule) {
      for (let at = stack.length - 1; at > 0; at--) {
        const open = stack[at]!.name;
        if (rule.guards.includes(open)) break;
        if (rule.closes.includes(open)) {
          stack.length = at;
          break;
        }
      }
    }
    const element: ElementNode = { kind: "element", name: tag.name, attrs: tag.attrs, children: [] };
    top().children.push(element);
    if (rawElements.has(tag.name) && !tag.selfClosing) {
      // Their content is skipped up to their closing tag.
      const closing = new RegExp(`</${tag.name}`, "gi");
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
    if (!tag.selfClosing && !voidElements.has(tag.name)) stack.push(element);
  }
  flush();
  return root;
}
