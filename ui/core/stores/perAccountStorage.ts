// A storage adapter for persisted stores that keeps some keys in one shared record and the others in
// a record per account ("<name>@<account key>"), so that two accounts on one machine keep their own.
import type { PersistStorage, StorageValue } from "zustand/middleware";
import { accountRecordName } from "./account";
import { browserStorage, omitKeys, pickKeys, readRecord, removeRaw, writeRecord, type StorageSource, type StoredRecord } from "./localRecords";

export type PerAccountKeys = readonly string[] | "all";
export type MigrateAccountState = (moved: Record<string, unknown>) => Record<string, unknown>;

export interface PerAccountOptions {
  /** The account whose record is read; default: the signed-in account of this window. */
  currentAccount?: () => string | null;
  storage?: StorageSource;
}

let currentAccountSource: () => string | null = () => null;

/** Installed once by the sign-in store, so adapters built before it know whom to ask. */
export function setCurrentAccountSource(source: () => string | null): void {
  currentAccountSource = source;
}

// The account each record was last read for (null: read while signed out), by record name.
const readFor = new Map<string, string | null>();
let writesOff = 0;

/** Runs `fn` while every per-account adapter drops its writes; nests. `fn` must be synchronous. */
export function withoutWrites<T>(fn: () => T): T {
  writesOff += 1;
  try {
    return fn();
  } finally {
    writesOff -= 1;
  }
}

/** Forgets which account each record was read for (tests start from a fresh window). */
export function forgetReadAccounts(): void {
  readFor.clear();
}

export function PerAccountStorage<S>(keys: PerAccountKeys, migrate?: MigrateAccountState, options: PerAccountOptions = {}): PersistStorage<S> {
  const source = options.storage ?? browserStorage;
  const current = () => (options.currentAccount ?? currentAccountSource)();
  const ownKeys = (state: Record<string, unknown>) => (keys === "all" ? { ...state } : pickKeys(state, keys));
  const accountOf = (name: string) => (readFor.has(name) ? (readFor.get(name) ?? null) : current());

  return {
    getItem(name) {
      const account = current();
      readFor.set(name, account);
      let shared = readRecord(source, name);
      let own = account ? readRecord(source, accountRecordName(name, account)) : null;

      if (shared) {
        const moved = ownKeys(shared.state);
        if (Object.keys(moved).length > 0) {
          if (account && !own) {
            own = { state: migrate ? migrate(moved) : moved, version: shared.version };
            writeRecord(source, accountRecordName(name, account), own);
          }
          if (keys === "all") {
            removeRaw(source, name);
            shared = null;
          } else {
            shared = { state: omitKeys(shared.state, keys), version: shared.version };
            writeRecord(source, name, shared);
          }
        }
      }

      if (!shared && !own) return null;
      return {
        state: { ...(shared?.state ?? {}), ...(own?.state ?? {}) } as S,
        version: shared?.version ?? own?.version ?? 0,
      };
    },

    setItem(name, value: StorageValue<S>) {
      if (writesOff > 0) return;
      const state = value.state as Record<string, unknown>;
      const version = value.version ?? 0;
      if (keys !== "all") writeRecord(source, name, { state: omitKeys(state, keys), version });
      const account = accountOf(name);
      if (account) {
        const record: StoredRecord = { state: ownKeys(state), version };
        writeRecord(source, accountRecordName(name, account), record);
      }
    },

    removeItem(name) {
      const account = accountOf(name);
      removeRaw(source, name);
      if (account) removeRaw(source, accountRecordName(name, account));
    },
  };
}
