// Minutes typed with the quick box's stretch words ("work my queue 45", "45 min work support").

export function typedMinutes(text: string): { rest: string; minutes: number | null } {
  const match = /(^|\s)(\d{1,3})\s*(?:m|min|mins|minutes)?(?=\s|$)/i.exec(text);
  if (!match) return { rest: text, minutes: null };
  return { rest: (text.slice(0, match.index) + " " + text.slice(match.index + match[0].length)).trim(), minutes: Number(match[2]) };
}
