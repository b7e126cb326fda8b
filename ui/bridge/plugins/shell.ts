// Shared by the plug-in interfaces: the runtime, or a rejection outside the desktop shell.
import { hostRuntime, notInShellText, type VantleRuntime } from "../host";

export function requireRuntime(): VantleRuntime {
  const runtime = hostRuntime();
  if (!runtime) throw new Error(notInShellText);
  return runtime;
}

export async function call(command: string, args?: Record<string, unknown>): Promise<unknown> {
  return requireRuntime().invoke(command, args);
}
