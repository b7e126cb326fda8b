// Updater: asks the update feed for a newer signed release, then downloads and installs it. The host
// installs an update only when its signature verifies.
import { hostInvoke as call, pluginCommands } from "../host";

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
