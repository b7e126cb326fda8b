// Where a bar request goes: the bar itself (USB or Wi-Fi) under "/api", or the maker's cloud API
// under "/busybar", and which token it carries.
import { BUSY_BAR_USB_ADDRESS, type BusyBarSettings } from "../core/stores/index.ts";

/** The bar maker's cloud API; the host knows the same origin. */
export const BUSY_BAR_CLOUD_ORIGIN = "https://api.busy.app";

export interface BarTarget {
  url: string;
  token: string | null;
}

/** The address as typed, without blanks around it or trailing slashes. */
export function barBase(address: unknown): string {
  return (typeof address === "string" ? address : "").trim().replace(/\/+$/, "");
}

function originOf(text: string): string | null {
  try {
    const url = new URL(text);
    return url.protocol === "http:" || url.protocol === "https:" ? url.origin : null;
  } catch {
    return null;
  }
}

/**
 * Whether the base is on the cloud API: same scheme, host and port, so that a look-alike such as
 * "https://api.busy.app.example" or "https://api.busy.app@example" is not taken for it.
 */
export function isCloudBase(base: string): boolean {
  const origin = originOf(base);
  return origin !== null && origin === originOf(BUSY_BAR_CLOUD_ORIGIN);
}

const usbHost = BUSY_BAR_USB_ADDRESS.replace(/^https?:\/\//, "").replace(/\./g, "\\.");
const usbBase = new RegExp(`^https?://${usbHost}(:\\d+)?$`);

/** Whether the base is the bar's USB address, over which no token is sent. */
export function isUsbBase(base: string): boolean {
  return usbBase.test(base);
}

export function busyBarTarget(settings: Pick<BusyBarSettings, "address" | "token">, path: string): BarTarget {
  const base = barBase(settings.address);
  const url = base + (isCloudBase(base) ? "/busybar" : "/api") + path;
  const token = isUsbBase(base) || typeof settings.token !== "string" || settings.token === "" ? null : settings.token;
  return { url, token };
}
