// Text and colour rules for the bar: it draws printable ASCII only, and colours as #RRGGBBAA.

const replacements: ReadonlyArray<[RegExp, string]> = [
  [/[\u2018\u2019\u201A\u2032]/g, "'"],
  [/[\u201C\u201D\u201E\u2033]/g, '"'],
  [/[\u2013\u2014\u2212]/g, "-"],
  [/\u2026/g, "..."],
  [/\u00A3/g, "GBP "],
  [/\u20AC/g, "EUR "],
];

/** A text the bar's fonts can draw: typography made plain, anything else dropped; never empty. */
export function barText(text: string | null | undefined): string {
  let s = (text ?? "").normalize("NFKD");
  for (const [from, to] of replacements) s = s.replace(from, to);
  // \s covers the no-break spaces along with every other kind of blank.
  s = s.replace(/[\s\u00A0\u2007\u202F]+/g, " ");
  s = s.replace(/[^\x20-\x7E]/g, "").trim();
  return s === "" ? "-" : s;
}

/** A length of time in the bar's short form: 59m, 1h, 1h05, 2h. */
export function barMinutes(ms: number): string {
  const m = Math.round(ms / 60_000);
  if (m < 60) return `${m}m`;
  const hours = Math.floor(m / 60);
  const rest = m - hours * 60;
  return rest === 0 ? `${hours}h` : `${hours}h${String(rest).padStart(2, "0")}`;
}

/** A "#rrggbb" colour as the bar writes it ("#RRGGBBFF"), or null for anything else. */
export function barColour(text: string | null | undefined): string | null {
  if (typeof text !== "string" || !/^#[0-9a-fA-F]{6}$/.test(text)) return null;
  return `${text.toUpperCase()}FF`;
}
