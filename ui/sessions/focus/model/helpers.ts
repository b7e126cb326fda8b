// Small rules of the Focus screen's texts and links. Pure.
import { focusTexts as T } from "../texts.ts";

/** The last part of a list path split at " / ", or the last two when the last is "Tasks" or "Inbox". */
export function shortListName(path: string | null | undefined): string {
  const parts = (path ?? "").split(" / ");
  const last = parts[parts.length - 1] ?? "";
  if (parts.length >= 2 && /^(tasks|inbox)$/i.test(last.trim())) return parts.slice(-2).join(" / ");
  return last;
}

/** The services' own web hosts whose links their desktop apps can open. */
export const MISSIVE_WEB_HOST = "mail.missiveapp.com";
export const CLICKUP_WEB_HOST = "app.clickup.com";

/**
 * The provider's desktop-app link for a web link: a Missive web-app link becomes "missive://" and the
 * link without its "https://"; a ClickUp app link becomes "clickup://" and what follows the host and its
 * slash; anything else has none.
 */
export function providerAppLink(provider: string | null | undefined, webLink: string | null | undefined): string | null {
  if (!webLink) return null;
  let url: URL;
  try {
    url = new URL(webLink);
  } catch {
    return null;
  }
  if (url.protocol !== "https:" || url.username !== "" || url.password !== "" || url.port !== "") return null;
  const host = url.hostname.toLowerCase();
  if (provider === "missive" && host === MISSIVE_WEB_HOST) return `missive://${webLink.slice("https://".length)}`;
  if (provider === "clickup" && host === CLICKUP_WEB_HOST) {
    const prefix = `https://${url.host}/`;
    return webLink.startsWith(prefix) ? `clickup://${webLink.slice(prefix.length)}` : "clickup://";
  }
  return null;
}

/**
 * The key text of a shortcut: the user's choice, else its default; empty when unset or cleared. A
 * choice that is not text (a broken stored record) reads as the default.
 */
export function shortcutHint(action: string, chosen: Readonly<Record<string, unknown>>, defaults: Readonly<Record<string, string>>): string {
  const own = Object.prototype.hasOwnProperty.call(chosen, action) ? chosen[action] : undefined;
  const text = typeof own === "string" ? own : defaults[action];
  return typeof text === "string" ? text : "";
}

/** A recent session's age: "<m>m ago" (at least 1), "<h>h ago", "yesterday" or "<d>d ago". */
export function ageText(at: number, now: number): string {
  const minutes = Math.max(1, Math.floor((now - at) / 60_000));
  if (minutes < 60) return T.minutesAgo(minutes);
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return T.hoursAgo(hours);
  const days = Math.floor(hours / 24);
  return days === 1 ? T.yesterday : T.daysAgo(days);
}

/** A provider's name for "Open in <provider name>". */
export function providerName(provider: string | null | undefined): string {
  const names: Record<string, string> = { clickup: "ClickUp", github: "GitHub", trello: "Trello", missive: "Missive" };
  return (provider && names[provider]) || T.unknownProvider;
}
