// URL opener: hands a URL to the system's default app for it. The host refuses URLs outside the
// patterns the calling window may open.
import { pluginCommands } from "../commands.ts";
import { hostInvoke as call } from "../host";

export async function openUrl(url: string): Promise<void> {
  await call(pluginCommands.openUrl, { url });
}

export async function revealItemInDir(path: string): Promise<void> {
  await call(pluginCommands.revealItemInDir, { path });
}
