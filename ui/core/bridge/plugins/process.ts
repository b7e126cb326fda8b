// Process restart and exit through the framework's process plug-in.
import { pluginCommands } from "../commands.ts";
import { hostInvoke as call } from "../host";

/** Ends this copy and starts the program again. */
export async function relaunch(): Promise<void> {
  await call(pluginCommands.restart);
}

export async function exit(code = 0): Promise<void> {
  await call(pluginCommands.exit, { code });
}
