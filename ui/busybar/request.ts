// Every request the page sends the bar goes through here: the host carries it (the page itself
// cannot reach the bar), the last result is kept for the settings card, and a drawing is also handed
// to the host's keeper, which repeats it while the page sleeps.
import { create } from "zustand";
import { hostInvoke, inDesktopShell } from "../core/bridge/index.ts";
import type { BusyBarSettings } from "../core/stores/index.ts";
import { barColours, textElement, type BarElement } from "./model/index.ts";
import { barBase, busyBarTarget, isCloudBase } from "./target.ts";
import { barLinks } from "./links.ts";

/** The name this app draws under on the bar. */
export const BAR_APPLICATION = "vantle";
/** The timer drawing's priority; the Test greeting goes above it. */
export const DRAW_PRIORITY = 11;
export const GREET_PRIORITY = 60;
/** How much of an answer or failure the settings card shows. */
export const DETAIL_LIMIT = 300;
export const drawPath = "/display/draw";
export const clearPath = `/display/draw?application_name=${BAR_APPLICATION}`;

export type BarSettings = Pick<BusyBarSettings, "address" | "token">;
export type BarWhat = "draw" | "clear" | "test";

export interface BarResult {
  at: number;
  what: string;
  ok: boolean;
  detail: string;
}

/** The last request's result, shown by the settings card; not kept across page loads. */
export const useBusyBarStatusStore = create<{ last: BarResult | null }>(() => ({ last: null }));

// ---- module state: lives as long as the page -------------------------------------------------------

let drawn = false;
let probed = false;
/** The bar's address as this page last told the host (undefined: not yet, or the telling failed). */
let toldAddress: string | null | undefined;

/** Whether this page drew on the bar since it last cleared it. */
export function barDrawn(): boolean {
  return drawn;
}

function cut(text: string): string {
  return text.length > DETAIL_LIMIT ? text.slice(0, DETAIL_LIMIT) : text;
}

function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}

function bodyText(body: unknown): string {
  if (typeof body === "string") return body;
  try {
    return JSON.stringify(body) ?? "";
  } catch {
    return String(body);
  }
}

function record(what: string, ok: boolean, detail: string): void {
  useBusyBarStatusStore.setState({ last: { at: barLinks().now(), what, ok, detail: cut(detail) } });
}

/**
 * Tells the host the bar's address when it differs from what this page last told it: the host sends
 * bar requests and repeats drawings only there and to the cloud API. Sent before the request it goes
 * with, so the host has it first.
 */
function tellBarAddress(settings: Pick<BusyBarSettings, "address">): void {
  const address = barBase(settings.address) || null;
  if (address === toldAddress) return;
  toldAddress = address;
  hostInvoke("busy_bar_address", { address }).catch(() => {
    if (toldAddress === address) toldAddress = undefined;
  });
}

/** One request to the bar; true for an answer in the 200s. */
export async function busyBarRequest(
  settings: BarSettings,
  method: "POST" | "DELETE" | "GET",
  path: string,
  body?: unknown,
  what: string = path,
  quiet409 = false,
): Promise<boolean> {
  if (!inDesktopShell) return false;
  const { url, token } = busyBarTarget(settings, path);
  tellBarAddress(settings);
  let answer: unknown;
  try {
    answer = await hostInvoke("busy_bar_request", { method, url, token, body: body ?? null });
  } catch (error) {
    const text = failureText(error);
    record(what, false, text);
    if (!probed && (text.includes("os error 65") || text.includes("No route to host"))) {
      probed = true;
      void probeLocalNetwork(settings);
    }
    return false;
  }
  const a = (answer ?? {}) as { status?: unknown; body?: unknown };
  const status = typeof a.status === "number" ? a.status : 0;
  if (quiet409 && status === 409) return false;
  const ok = status >= 200 && status <= 299;
  record(what, ok, `${status} ${bodyText(a.body)}`);
  return ok;
}

function keep(settings: BarSettings, url: string | null, token: string | null, body: unknown): void {
  if (!inDesktopShell) return;
  tellBarAddress(settings);
  hostInvoke("busy_bar_keep", { url, token, body }).catch(() => {});
}

/** Draws the elements as this app's screen and has the keeper repeat it. */
export function drawBusyBar(settings: BarSettings, elements: readonly BarElement[]): Promise<boolean> {
  const body = { application_name: BAR_APPLICATION, priority: DRAW_PRIORITY, elements };
  drawn = true;
  const { url, token } = busyBarTarget(settings, drawPath);
  keep(settings, url, token, body);
  return busyBarRequest(settings, "POST", drawPath, body, "draw", true);
}

/** Takes this app's screen off the bar and empties the keeper. */
export function clearBusyBar(settings: BarSettings): Promise<boolean> {
  drawn = false;
  keep(settings, null, null, null);
  return busyBarRequest(settings, "DELETE", clearPath, undefined, "clear");
}

export const PROBE_ABORT_MS = 5_000;

/**
 * Reaches for the bar's address on the local network, both from the helper and from the page, so
 * that the system's local-network permission applies to the app. Outcomes do not matter.
 */
export async function probeLocalNetwork(settings: Pick<BusyBarSettings, "address">): Promise<void> {
  if (!inDesktopShell) return;
  const base = barBase(settings.address);
  if (isCloudBase(base)) return;
  let url: URL;
  try {
    url = new URL(base);
  } catch {
    return;
  }
  const port = url.port !== "" ? Number(url.port) : url.protocol === "https:" ? 443 : 80;
  const helper = hostInvoke("apple_local_network_probe", { host: url.hostname, port });
  const page = (async () => {
    if (typeof fetch !== "function") return;
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), PROBE_ABORT_MS);
    try {
      await fetch(`${base}/api/version`, { mode: "no-cors", cache: "no-store", signal: abort.signal });
    } finally {
      clearTimeout(timer);
    }
  })();
  await Promise.allSettled([helper, page]);
}

/** The greeting the Test button draws above the timer for a few seconds. */
export function greetingElements(): BarElement[] {
  return [
    textElement("hello", "Vantle is here", "small", barColours.focus, 2, 4, 70, true),
    { ...textElement("hello-timeout", "Vantle", "small", barColours.focus, 2, 4), timeout: 6 },
  ];
}

/** The Test button: takes the bar (from another copy too) and says hello. */
export async function greetBusyBar(settings: BarSettings): Promise<boolean> {
  await probeLocalNetwork(settings);
  await claimBusyBar(true);
  const body = { application_name: BAR_APPLICATION, priority: GREET_PRIORITY, elements: greetingElements() };
  return busyBarRequest(settings, "POST", drawPath, body, "test");
}

// ---- who drives the bar among the copies of the app ------------------------------------------------

/** The name of the copy that holds the bar, or null when this one may drive it. */
export const useBusyBarHolderStore = create<{ heldBy: string | null }>(() => ({ heldBy: null }));

/** Asks to drive the bar (taking it from another copy when `take`); true when this copy may. */
export async function claimBusyBar(take = false): Promise<boolean> {
  if (!inDesktopShell) return true;
  let answer: unknown;
  try {
    answer = await hostInvoke("busy_bar_claim", { take });
  } catch {
    return true;
  }
  const a = (answer ?? {}) as { ok?: unknown; held_by?: unknown };
  const ok = a.ok === true;
  useBusyBarHolderStore.setState({ heldBy: ok ? null : typeof a.held_by === "string" ? a.held_by : null });
  return ok;
}

/** Lets the bar go, when this copy holds it. */
export function releaseBusyBar(): void {
  if (!inDesktopShell) return;
  hostInvoke("busy_bar_release").catch(() => {});
}
