// How the devices list describes a device's last use.

const minute = 60_000;

function unit(n: number, word: string): string {
  return `Last used ${n} ${word}${n === 1 ? "" : "s"} ago`;
}

export function deviceLastUsedText(time: string | number | null | undefined, now: number, locale?: string): string {
  if (time === null || time === undefined || time === "") return "Not used yet";
  const at = typeof time === "number" ? time : Date.parse(time);
  if (!Number.isFinite(at)) return "Not used yet";
  const minutes = Math.floor((now - at) / minute);
  if (minutes < 1) return "Active now";
  if (minutes < 60) return unit(minutes, "minute");
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return unit(hours, "hour");
  const days = Math.floor(hours / 24);
  if (days < 30) return unit(days, "day");
  const date = new Date(at).toLocaleDateString(locale, { day: "numeric", month: "short", year: "numeric" });
  return `Last used ${date}`;
}

export function isMobileDevice(name: string): boolean {
  return /mobile|iphone|ipad|android|ios/i.test(name);
}
