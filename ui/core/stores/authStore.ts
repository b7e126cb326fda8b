// The sign-in: which hub, which user, whether the e-mail still needs confirming. Persisted as
// "vantle.auth" {state: {hubUrl, user}, version 0}; the token lives in the credential store only.
import { create } from "zustand";
import { persist, type PersistStorage } from "zustand/middleware";
import { afterSecretWrites, hubToken, writeSecret } from "../secrets/secrets";
import { accountKey, builtInHubUrl, trimHubUrl } from "./account";
import { browserStorage, readRecord, removeRaw, writeRecord, type StorageSource } from "./localRecords";
import { setCurrentAccountSource } from "./perAccountStorage";

export const AUTH_RECORD = "vantle.auth";

/** The signed-in user as the hub last answered; its own record type belongs to the account screens. */
export interface StoredUser {
  id: number;
  name?: string;
  email?: string;
  settings?: Record<string, unknown> | null;
  [field: string]: unknown;
}

export interface AuthState {
  hubUrl: string;
  token: string | null;
  user: StoredUser | null;
  revealHub: boolean;
  mustVerify: boolean;
  setHub: (url: string) => void;
  setRevealHub: (reveal: boolean) => void;
  setMustVerify: (must: boolean) => void;
  signIn: (hubUrl: string, token: string, user: StoredUser) => void;
  signOut: () => void;
}

type PersistedAuth = Pick<AuthState, "hubUrl" | "user">;

let source: StorageSource = browserStorage;

/** Points the sign-in record at another storage (tests). */
export function setAuthStorageSource(next: StorageSource): void {
  source = next;
}

/** A token found in a record written by an earlier version, waiting to move into the credential store. */
let legacyToken: { hubUrl: string; token: string } | null = null;

export function takeLegacyToken(): { hubUrl: string; token: string } | null {
  const found = legacyToken;
  legacyToken = null;
  return found;
}

function isUser(value: unknown): value is StoredUser {
  return typeof value === "object" && value !== null && "id" in value && value.id !== null && value.id !== undefined;
}

/** The persisted part of a "vantle.auth" record, checked member by member; null when absent. */
export function readAuthRecord(storage: StorageSource = source): PersistedAuth | null {
  const record = readRecord(storage, AUTH_RECORD);
  if (!record) return null;
  const { hubUrl, user } = record.state;
  return {
    hubUrl: typeof hubUrl === "string" && trimHubUrl(hubUrl) !== "" ? hubUrl : builtInHubUrl(),
    user: isUser(user) ? user : null,
  };
}

// Writes of the record wait for the credential-store writes queued before them, so a window that
// reloads on the new record finds the token that goes with it. They stay in order among themselves.
let recordWrites: Promise<void> = Promise.resolve();
let recordWritesOff = 0;

/** Applies a state change that came from storage without writing the record back. */
export function setAuthFromStorage(patch: Partial<Pick<AuthState, "hubUrl" | "token" | "user">>): void {
  recordWritesOff += 1;
  try {
    useAuthStore.setState(patch);
  } finally {
    recordWritesOff -= 1;
  }
}

/** Resolves once the sign-in record writes queued so far have reached storage. */
export function afterAuthWrites(): Promise<void> {
  return recordWrites;
}

const authStorage: PersistStorage<PersistedAuth> = {
  getItem() {
    const record = readRecord(source, AUTH_RECORD);
    if (!record) return null;
    const { token, ...rest } = record.state;
    if (typeof token === "string" && token !== "") {
      const hubUrl = typeof rest.hubUrl === "string" ? rest.hubUrl : builtInHubUrl();
      legacyToken = { hubUrl, token };
    }
    if ("token" in record.state) writeRecord(source, AUTH_RECORD, { state: rest, version: record.version });
    const checked = readAuthRecord(source);
    return checked ? { state: checked, version: record.version } : null;
  },
  setItem(_name, value) {
    // Until the record has been loaded, the state in memory is only the defaults: never store them.
    if (recordWritesOff > 0 || !useAuthStore.persist.hasHydrated()) return;
    const state: PersistedAuth = { hubUrl: value.state.hubUrl, user: value.state.user };
    recordWrites = recordWrites
      .then(() => afterSecretWrites())
      .then(() => writeRecord(source, AUTH_RECORD, { state: { ...state }, version: value.version ?? 0 }));
  },
  removeItem() {
    recordWrites = recordWrites.then(() => removeRaw(source, AUTH_RECORD));
  },
};

export const useAuthStore = create<AuthState>()(
  persist(
    (set, get) => ({
      hubUrl: builtInHubUrl(),
      token: null,
      user: null,
      revealHub: false,
      mustVerify: false,
      setHub: (url) => set({ hubUrl: url }),
      setRevealHub: (reveal) => set({ revealHub: reveal }),
      setMustVerify: (must) => set({ mustVerify: must }),
      signIn: (hubUrl, token, user) => {
        void writeSecret(hubToken(hubUrl), token);
        set({ hubUrl, token, user, mustVerify: false });
      },
      signOut: () => {
        const { hubUrl, token } = get();
        if (token) void writeSecret(hubToken(hubUrl), null);
        set({ token: null, user: null, mustVerify: false });
      },
    }),
    {
      name: AUTH_RECORD,
      version: 0,
      storage: authStorage,
      skipHydration: true,
      partialize: (state) => ({ hubUrl: state.hubUrl, user: state.user }),
      merge: (persisted, current) => ({ ...current, ...(persisted as Partial<PersistedAuth> | undefined) }),
    },
  ),
);

/** The account key of this window's sign-in state. */
export const currentAccountKey = (): string | null => accountKey(useAuthStore.getState());

setCurrentAccountSource(currentAccountKey);
