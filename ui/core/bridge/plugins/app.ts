// App information: the product name, version and identifier as the host knows them.
import { pluginCommands, type PluginCommand } from "../commands.ts";
import { hostInvoke as call } from "../host";

async function text(command: PluginCommand): Promise<string> {
  const value = await call(command);
  if (typeof value !== "string") throw new Error(`${command} answered ${JSON.stringify(value)}`);
  return value;
}

export const getName = (): Promise<string> => text(pluginCommands.appName);
export const getVersion = (): Promise<string> => text(pluginCommands.appVersion);
export const getIdentifier = (): Promise<string> => text(pluginCommands.appIdentifier);
