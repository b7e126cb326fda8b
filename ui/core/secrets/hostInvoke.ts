// The one place the credential store's page side reaches the host: through the bridge's runtime.
// Tests may install an invoke of their own with `setSecretHost`.
import type { HostCommand } from "../bridge/commands.ts";
import { hostRuntime } from "../bridge/host";

export type HostInvoke = (command: HostCommand, args?: Record<string, unknown>) => Promise<unknown>;

let installed: HostInvoke | null = null;

export function setSecretHost(invoke: HostInvoke | null): void {
  installed = invoke;
}

/** The host's invoke, or null outside the desktop shell. */
export function secretHost(): HostInvoke | null {
  if (installed) return installed;
  const runtime = hostRuntime();
  return runtime ? (command, args) => runtime.invoke(command, args) : null;
}
