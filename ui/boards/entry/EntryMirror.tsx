// The field's mirror: the typed text drawn behind the input, each recognised phrase marked (muted
// where the board cannot keep it), with a marker where a board suggestion's query starts.
import type { ReactNode } from "react";
import type { ParsedToken } from "./model/parse.ts";

/** The mirror's parts for `text`; `queryAt` is where the open suggestion's query starts, else -1. */
export function mirrorParts(text: string, tokens: readonly ParsedToken[], unsupported: ReadonlySet<string>, queryAt: number): ReactNode[] {
  const parts: ReactNode[] = [];
  let p = 0;
  const marks = [...tokens].sort((a, b) => a.start - b.start);
  const pushText = (from: number, to: number) => {
    if (queryAt >= from && queryAt < to) {
      parts.push(text.slice(from, queryAt), <span key={`q${queryAt}`} data-query-start="" />, text.slice(queryAt, to));
    } else parts.push(text.slice(from, to));
  };
  for (const t of marks) {
    if (t.start < p) continue;
    pushText(p, t.start);
    const muted = unsupported.has(t.kind);
    const tint = muted ? "var(--vt-text-3)" : "var(--vt-focus)";
    parts.push(
      <mark
        key={`m${t.start}`}
        data-kind={t.kind}
        className="rounded-[3px] text-transparent"
        style={{ background: `color-mix(in srgb, ${tint} 22%, transparent)`, boxShadow: `0 0 0 2px color-mix(in srgb, ${tint} 22%, transparent)` }}
      >
        {text.slice(t.start, t.end)}
      </mark>,
    );
    p = t.end;
  }
  if (p <= text.length) pushText(p, text.length);
  if (queryAt === text.length && !parts.some((x) => typeof x === "object")) parts.push(<span key="qend" data-query-start="" />);
  return parts;
}
