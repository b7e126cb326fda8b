// The one place the credential store's page side reaches the host. The bridge module may install its
// own invoke through `setSecretHost`; until then the framework's injected runtime is used directly.

export type HostInvoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

let installed: HostInvoke | null = null;

export function setSecretHost(invoke: HostInvoke | null): void {
  installed = invoke;
}

/** The host's invoke, or null outside the desktop shell. */
export function secretHost(): HostInvoke | null {
  if (installed) return installed;
  const runtime = (globalThis as { __VANTLE__?: { invoke?: HostInvoke } }).__VANTLE__;
  const invoke = runtime?.invoke;
  return typeof invoke === "function" ? (command, args) => invoke.call(runtime, command, args) : null;
}
