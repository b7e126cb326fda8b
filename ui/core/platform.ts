// The platform the page runs on, for the few texts that name the machine, its system or its keys.
// On macOS a text says "this Mac" and "macOS"; elsewhere it says the same in that platform's words
// ("this computer", "the system", "a tablet"), so a text names the Mac only where the Mac is there.

/** True on Apple platforms (by the platform name the browser reports). */
export function isMac(platform: string = typeof navigator === "undefined" ? "" : (navigator.platform ?? "")): boolean {
  return /Mac|iPhone|iPad/.test(platform);
}

/** Whether this page runs on a Mac; read once, as the texts that use it are. */
export const onMac = isMac();

/** A text in this platform's words: the Mac's as it stands on macOS, the other everywhere else. */
export function macOr<T>(mac: T, other: T): T {
  return onMac ? mac : other;
}
