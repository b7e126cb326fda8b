// The one place the credential store's page side reaches the host: through the bridge's runtime.
// Tests may put an invoke of their own in `secretHostDeps`.
import type { HostCommand } from "../bridge/commands.ts";
import { hostRuntime } from "../bridge/host";
import { linkSet } from "../links/index.ts";

export type HostInvoke = (command: HostCommand, args?: Record<string, unknown>) => Promise<unknown>;

/** An invoke that stands in for the host's (tests); null, the host's own. */
export const secretHostDeps = linkSet<{ invoke: HostInvoke | null }>({ invoke: null });

/** The host's invoke, or null outside the desktop shell. */
export function secretHost(): HostInvoke | null {
  const { invoke } = secretHostDeps();
  if (invoke) return invoke;
  const runtime = hostRuntime();
  return runtime ? (command, args) => runtime.invoke(command, args) : null;
}
