// Short time texts of the integration and notification settings (the Reminders card uses them too).
const shortDate = (ms: number) => new Date(ms).toLocaleDateString(undefined, { day: "numeric", month: "short" });

const toMs = (time: number | string | null | undefined): number | null => {
  if (time === null || time === undefined || time === "") return null;
  const ms = typeof time === "number" ? time : Date.parse(time);
  return Number.isFinite(ms) ? ms : null;
};

/** Whole minutes since, rounded down: "just now", "<n> min ago", "<n> h ago", else day and short month. */
export function sinceText(time: number, now: number): string {
  const minutes = Math.floor((now - time) / 60_000);
  if (minutes < 1) return "just now";
  if (minutes < 60) return `${minutes} min ago`;
  if (minutes < 1440) return `${Math.floor(minutes / 60)} h ago`;
  return shortDate(time);
}

/** "never" without a time, else the local date and time (day, short month, two-digit hour and minute). */
export function lastUsedText(time: number | string | null | undefined): string {
  const ms = toMs(time);
  if (ms === null) return "never";
  const d = new Date(ms);
  return `${shortDate(ms)}, ${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
}

/** Minutes since, rounded: "just now", "<n> min ago", "<n> h ago", else day and short month; empty without a time. */
export function agoText(time: number | string | null | undefined, now: number): string {
  const ms = toMs(time);
  if (ms === null) return "";
  const minutes = Math.round((now - ms) / 60_000);
  if (minutes < 1) return "just now";
  if (minutes < 60) return `${minutes} min ago`;
  if (minutes < 1440) return `${Math.round(minutes / 60)} h ago`;
  return shortDate(ms);
}

/** "tasks", then the token's other scopes, joined with ", " and a final " and ". */
export function scopeText(scopes: readonly string[]): string {
  const all = ["tasks", ...scopes.filter((s) => s !== "tasks")];
  return all.length === 1 ? all[0]! : `${all.slice(0, -1).join(", ")} and ${all[all.length - 1]}`;
}

/** What a webhook's row says after its URL and events. */
export function webhookState(hook: { disabled_at: string | null; last_error: string | null; last_delivered_at: string | null }): {
  text: string;
  danger: boolean;
} {
  if (hook.disabled_at) return { text: ` · switched off after failing (${hook.last_error || "no answer"})`, danger: true };
  if (hook.last_delivered_at) return { text: ` · last delivered ${lastUsedText(hook.last_delivered_at)}`, danger: false };
  return { text: " · nothing sent yet", danger: false };
}

/** The connector address: the hub URL without a trailing "/" followed by "/api/mcp". */
export const connectorAddress = (hubUrl: string): string => `${hubUrl.replace(/\/+$/, "")}/api/mcp`;
