// The page side of the credential store. The page names only two kinds of secret: the sign-in token of
// one hub URL and the BUSY Bar token; the host keeps them in the system's secret service. Outside the
// desktop shell there is no credential store, so secrets live in this window's memory only and are
// never written to web storage.
import { trimHubUrl } from "../stores/account";
import { secretHost } from "./hostInvoke";

export type SecretName = { kind: "hub_token"; hubUrl: string } | { kind: "busy_bar_token" };

export const hubToken = (hubUrl: string): SecretName => ({ kind: "hub_token", hubUrl: trimHubUrl(hubUrl) });
export const busyBarToken: SecretName = { kind: "busy_bar_token" };

function hostArgs(name: SecretName): { kind: string; hubUrl: string | null } {
  return { kind: name.kind, hubUrl: name.kind === "hub_token" ? trimHubUrl(name.hubUrl) : null };
}

const memoryKey = (name: SecretName) => (name.kind === "hub_token" ? `hub:${trimHubUrl(name.hubUrl)}` : "busy_bar");
const memory = new Map<string, string>();

// Writes run one after another; reads and the sign-in record wait for the writes queued before them,
// so another window that sees the new record finds the new token.
let writes: Promise<unknown> = Promise.resolve();

/** Resolves once every secret write queued so far has finished (whatever its outcome). */
export function afterSecretWrites(): Promise<void> {
  return writes.then(
    () => undefined,
    () => undefined,
  );
}

/** The stored secret, or null when there is none or the store cannot be read. */
export async function readSecret(name: SecretName): Promise<string | null> {
  await afterSecretWrites();
  const invoke = secretHost();
  if (!invoke) return memory.get(memoryKey(name)) ?? null;
  try {
    const value = await invoke("secret_read", hostArgs(name));
    return typeof value === "string" && value !== "" ? value : null;
  } catch {
    return null;
  }
}

/** Stores the secret (null or "" deletes it). Resolves true when the store accepted the change. */
export function writeSecret(name: SecretName, value: string | null): Promise<boolean> {
  const run = async (): Promise<boolean> => {
    const invoke = secretHost();
    if (!invoke) {
      if (value) memory.set(memoryKey(name), value);
      else memory.delete(memoryKey(name));
      return true;
    }
    try {
      if (value) await invoke("secret_write", { ...hostArgs(name), value });
      else await invoke("secret_delete", hostArgs(name));
      return true;
    } catch {
      return false;
    }
  };
  const result = afterSecretWrites().then(run);
  writes = result;
  return result;
}

/** Drops the in-memory secrets kept outside the shell (tests start from a fresh window). */
export function forgetMemorySecrets(): void {
  memory.clear();
}
