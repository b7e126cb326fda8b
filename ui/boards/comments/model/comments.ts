// The rules of comments: a body's parts (mentions, links, text), mentions written as "<@id>" before
// sending and back as "@Name" for editing, the mention being typed at the caret and its matches,
// and a comment's age. Pure: the clock is passed in.
import type { Comment, Person } from "../../../core/hub/records.ts";

export const formerMember = "Former member";

export type CommentPart = { kind: "text"; text: string } | { kind: "mention"; id: string; name: string } | { kind: "link"; url: string };

type Mention = { id: string | number; name: string };

/** What trails a web address in running text and is not part of it. */
const trailing = new Set([".", ",", ";", ":", "!", "?", ")", "]", "’", "”", "'", '"']);

function linkParts(text: string, out: CommentPart[]): void {
  const pattern = /https?:\/\/[^\s<>]+/g;
  let at = 0;
  for (const found of text.matchAll(pattern)) {
    let url = found[0];
    let end = url.length;
    while (end > 0 && trailing.has(url[end - 1]!)) end -= 1;
    // A closing bracket that opens the trailing run belongs to an address that holds an opening one.
    if (end < url.length && url[end] === ")" && url.slice(0, end).includes("(")) end += 1;
    url = url.slice(0, end);
    const start = found.index!;
    if (!/^https?:\/\/./.test(url)) continue;
    if (start > at) out.push({ kind: "text", text: text.slice(at, start) });
    out.push({ kind: "link", url });
    at = start + url.length;
  }
  if (at < text.length) out.push({ kind: "text", text: text.slice(at) });
}

export function commentParts(body: string, mentions: readonly Mention[]): CommentPart[] {
  const names = new Map(mentions.map((m) => [String(m.id), m.name]));
  const out: CommentPart[] = [];
  let at = 0;
  for (const found of body.matchAll(/<@(\d+)>/g)) {
    if (found.index! > at) linkParts(body.slice(at, found.index), out);
    out.push({ kind: "mention", id: found[1]!, name: names.get(found[1]!) ?? formerMember });
    at = found.index! + found[0].length;
  }
  if (at < body.length) linkParts(body.slice(at), out);
  return out;
}

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** "@Name" of each picked person written as "<@id>", longest names first, whole names only. */
export function linkMentions(text: string, picked: readonly Mention[]): string {
  const seenIds = new Set<string>();
  const byName = new Map<string, Mention>();
  for (const p of picked) {
    const id = String(p.id);
    const name = p.name.trim();
    if (name === "" || seenIds.has(id)) continue;
    seenIds.add(id);
    if (!byName.has(name.toLowerCase())) byName.set(name.toLowerCase(), { id, name: p.name });
  }
  const people = [...byName.values()].sort((a, b) => b.name.length - a.name.length);
  if (people.length === 0) return text;
  const alternatives = people.map((p) => escapeRegExp(p.name)).join("|");
  const pattern = new RegExp(`@(${alternatives})(?![\\p{L}\\p{N}_])`, "gu");
  return text.replace(pattern, (whole, name: string) => {
    const person = people.find((p) => p.name === name);
    return person ? `<@${person.id}>` : whole;
  });
}

/** A comment as its author edits it: mentions written back as "@Name", the people picked again. */
export function commentForEdit(comment: Pick<Comment, "body" | "mentions">): { text: string; picked: Mention[] } {
  const names = new Map(comment.mentions.map((m) => [String(m.id), m]));
  const picked: Mention[] = [];
  const text = comment.body.replace(/<@(\d+)>/g, (_whole, id: string) => {
    const known = names.get(id);
    if (!known) return `@${formerMember}`;
    if (!picked.some((p) => String(p.id) === id)) picked.push(known);
    return `@${known.name}`;
  });
  return { text, picked };
}

const opensBefore = new Set(["(", "[", "{", '"', "'", "“", "‘"]);

/** The mention being typed at the caret: where its "@" stands and what follows it. */
export function mentionQueryAt(text: string, caret: number): { start: number; query: string } | null {
  const before = text.slice(0, caret);
  const start = before.lastIndexOf("@");
  if (start < 0) return null;
  const prev = start === 0 ? "" : before[start - 1]!;
  if (!(prev === "" || /\s/.test(prev) || opensBefore.has(prev))) return null;
  const query = before.slice(start + 1);
  if (query.length > 30 || /[\r\n]/.test(query) || query.includes("  ") || query.startsWith(" ")) return null;
  if ((query.match(/ /g) ?? []).length > 1) return null;
  return { start, query };
}

/** People for a query: all (first eight) when empty, else names that start with it, then a later word that does. */
export function mentionMatches<P extends Pick<Person, "name">>(people: readonly P[], query: string, max = 8): P[] {
  if (query === "") return people.slice(0, max);
  const q = query.toLowerCase();
  const first = people.filter((p) => p.name.toLowerCase().startsWith(q));
  const later = people.filter(
    (p) =>
      !first.includes(p) &&
      p.name
        .toLowerCase()
        .split(/\s+/)
        .slice(1)
        .some((w) => w.startsWith(q)),
  );
  return [...first, ...later].slice(0, max);
}

/** Replaces "@" and the query before the caret by "@Name " (one space of what followed is dropped). */
export function insertMention(
  text: string,
  query: { start: number; query: string },
  caret: number,
  person: Pick<Person, "name">,
): { text: string; caret: number } {
  const inserted = `@${person.name} `;
  let rest = text.slice(caret);
  if (rest.startsWith(" ")) rest = rest.slice(1);
  return { text: text.slice(0, query.start) + inserted + rest, caret: query.start + inserted.length };
}

/** How many earlier comments hide behind the last `shown`. */
export const shownComments = 6;
export function earlierCount(total: number, showAll: boolean): number {
  return showAll ? 0 : Math.max(0, total - shownComments);
}
