// Updater: asks the update feed for a newer signed release, then downloads and installs it. The host
// installs an update only when its signature verifies.
import { pluginCommands } from "../commands.ts";
import { hostInvoke as call, hostRuntime } from "../host";

/** The host event that carries the download's progress to the main window. */
export const updaterProgressEvent = "updater-progress";

export interface UpdateInfo {
  version: string;
  currentVersion: string;
  date: string | null;
  body: string | null;
}

function asUpdate(value: unknown): UpdateInfo | null {
  if (value === null || value === undefined) return null;
  if (typeof value !== "object") throw new Error(`update check answered ${JSON.stringify(value)}`);
  const v = value as Record<string, unknown>;
  if (typeof v.version !== "string") throw new Error("update check answered no version");
  return {
    version: v.version,
    currentVersion: typeof v.currentVersion === "string" ? v.currentVersion : "",
    date: typeof v.date === "string" ? v.date : null,
    body: typeof v.body === "string" ? v.body : null,
  };
}

/** The newer release offered by the feed, or null when this copy is current. */
export async function check(): Promise<UpdateInfo | null> {
  return asUpdate(await call(pluginCommands.updaterCheck));
}

/** Downloads the release found by `check`, verifies its signature and installs it. */
export async function downloadAndInstall(): Promise<void> {
  await call(pluginCommands.updaterDownloadAndInstall);
}

export interface UpdateProgress {
  received: number;
  total: number | null;
}

/** Follows the download's progress ("updater-progress" {received, total}); answers the stop. */
export async function onProgress(callback: (progress: UpdateProgress) => void): Promise<() => void> {
  const runtime = hostRuntime();
  if (!runtime) return () => {};
  return runtime.listen(updaterProgressEvent, (event) => {
    const p = event.payload as Record<string, unknown> | null;
    if (!p || typeof p.received !== "number") return;
    callback({ received: p.received, total: typeof p.total === "number" ? p.total : null });
  });
}
