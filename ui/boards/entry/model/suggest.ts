// Board suggestions while a board name is being typed after "@" or "on".
import { readsAsWhen } from "./parse.ts";
import { canBegin, foldName } from "./words.ts";

export interface SuggestionBoard {
  name: string;
}

export interface BoardSuggestions<B extends SuggestionBoard> {
  /** The typed part of the name. */
  query: string;
  /** Where the query begins. */
  from: number;
  matches: B[];
}

const LIMIT = 6;

function signsBefore(text: string): { at: number; from: number; sign: "@" | "on" }[] {
  const out: { at: number; from: number; sign: "@" | "on" }[] = [];
  for (let p = 0; p < text.length; p += 1) {
    if (!canBegin(text, p)) continue;
    if (text[p] === "@") out.push({ at: p, from: p + 1, sign: "@" });
    else if (/^on /i.test(text.slice(p, p + 3))) out.push({ at: p, from: p + 3, sign: "on" });
  }
  return out;
}

/** The boards a query after "@" or "on" could mean, or null when the caret is in no board name. */
export function quickAddSuggestions<B extends SuggestionBoard>(text: string, caret: number, boards: readonly B[]): BoardSuggestions<B> | null {
  if (typeof text !== "string") return null;
  const before = text.slice(0, Math.max(0, Math.min(caret, text.length)));
  const signs = signsBefore(before);
  const named = (boards ?? []).map((board) => ({ board, folded: foldName(String(board?.name ?? "").trim()) }));
  let containing: BoardSuggestions<B> | null = null;
  let lastAt: BoardSuggestions<B> | null = null;
  for (let i = signs.length - 1; i >= 0; i -= 1) {
    const { at, from, sign } = signs[i];
    const query = before.slice(from);
    if (/[,#@]/.test(query)) return null;
    if (sign === "on" && query.trim() === "") continue;
    const folded = foldName(query);
    const starting = named.filter((b) => b.folded !== "" && b.folded.startsWith(folded)).map((b) => b.board);
    const last = i === signs.length - 1;
    const readsAsTime = (sign === "@" && starting.length === 0 && readsAsWhen(before, at, "@")) || (sign === "on" && readsAsWhen(before, from, "on"));
    if (readsAsTime) {
      if (last) return null;
      continue;
    }
    const within = named.filter((b) => b.folded !== "" && !b.folded.startsWith(folded) && b.folded.includes(folded)).map((b) => b.board);
    if (starting.length > 0) return { query, from, matches: [...starting, ...within].slice(0, LIMIT) };
    if (within.length > 0 && containing === null) containing = { query, from, matches: within.slice(0, LIMIT) };
    if (sign === "@" && last) lastAt = { query, from, matches: [] };
  }
  return containing ?? lastAt;
}
