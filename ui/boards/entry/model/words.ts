// The small word rules every reading of a typed line shares: where a phrase ends, where a token may
// begin, and the name patterns of boards and columns.

const WORD = /[A-Za-z0-9_\u00C0-\u024F]/;
const DIGIT = /[0-9]/;

export const isWordChar = (c: string | undefined): boolean => c !== undefined && c.length > 0 && WORD.test(c);
export const isDigit = (c: string | undefined): boolean => c !== undefined && c.length > 0 && DIGIT.test(c);

/** A phrase ends cleanly at `p`: the end, or a character that is neither a word character nor an apostrophe going on into a word. */
export function endsClean(text: string, p: number): boolean {
  if (p >= text.length) return true;
  const c = text[p];
  if (isWordChar(c)) return false;
  if ((c === "'" || c === "’") && isWordChar(text[p + 1])) return false;
  return true;
}

/** A number ends cleanly: the phrase does, and no "/", "%", nor ":", "." or "-" before a digit follows. */
export function numberEndsClean(text: string, p: number): boolean {
  if (!endsClean(text, p)) return false;
  const c = text[p];
  if (c === "/" || c === "%") return false;
  if ((c === ":" || c === "." || c === "-") && isDigit(text[p + 1])) return false;
  return true;
}

/** A token may begin at the start of the text or after white space, ",", ";", "(" or "[". */
export function canBegin(text: string, p: number): boolean {
  if (p === 0) return true;
  const c = text[p - 1];
  return /\s/.test(c) || c === "," || c === ";" || c === "(" || c === "[";
}

/** Matches `re` (sticky) at `p`; the match or null. */
export function matchAt(re: RegExp, text: string, p: number): RegExpExecArray | null {
  re.lastIndex = p;
  return re.exec(text);
}

export interface NamedRef {
  ref: string;
  name: string;
}

export interface NamePattern extends NamedRef {
  re: RegExp;
}

const special = /[.*+?^${}()|[\]\\/-]/g;

/**
 * Names as patterns: trimmed, every regular-expression character taken literally, any run of white
 * space matching any white space, case ignored; empty names dropped; the longest name first.
 */
export function namePatterns(list: readonly NamedRef[] | undefined): NamePattern[] {
  if (!list) return [];
  const out: NamePattern[] = [];
  for (const item of list) {
    const name = typeof item?.name === "string" ? item.name.trim() : "";
    if (name === "") continue;
    const source = name.replace(special, "\\$&").replace(/\s+/g, "\\s+");
    out.push({ ref: item.ref, name, re: new RegExp(source, "iy") });
  }
  return out.sort((a, b) => b.name.length - a.name.length);
}

/** Lower case with single spaces, for comparing a typed query with names. */
export const foldName = (s: string): string => s.toLowerCase().replace(/\s+/g, " ");
