// Reading and writing the JSON records {state, version} that persisted stores keep in local storage.
// Local storage that is missing or throws reads as empty and drops writes: the app then runs on defaults.

export interface StoredRecord<S = Record<string, unknown>> {
  state: S;
  version: number;
}

export type StorageSource = () => Storage | undefined;

export const browserStorage: StorageSource = () => {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
};

export function readRaw(source: StorageSource, name: string): string | null {
  try {
    return source()?.getItem(name) ?? null;
  } catch {
    return null;
  }
}

export function writeRaw(source: StorageSource, name: string, text: string): void {
  try {
    source()?.setItem(name, text);
  } catch {
    // A full or refused storage drops the write; the state stays in memory.
  }
}

export function removeRaw(source: StorageSource, name: string): void {
  try {
    source()?.removeItem(name);
  } catch {
    // As for writes.
  }
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Parses a record; anything that is not {state: object, version?: number} counts as absent. */
export function parseRecord(text: string | null): StoredRecord | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isPlainObject(value) || !isPlainObject(value.state)) return null;
  const version = typeof value.version === "number" ? value.version : 0;
  return { state: value.state, version };
}

export function readRecord(source: StorageSource, name: string): StoredRecord | null {
  return parseRecord(readRaw(source, name));
}

export function writeRecord(source: StorageSource, name: string, record: StoredRecord): void {
  writeRaw(source, name, JSON.stringify({ state: record.state, version: record.version }));
}

export function pickKeys(state: Record<string, unknown>, keys: readonly string[]): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of keys) if (Object.prototype.hasOwnProperty.call(state, key)) out[key] = state[key];
  return out;
}

export function omitKeys(state: Record<string, unknown>, keys: readonly string[]): Record<string, unknown> {
  const drop = new Set(keys);
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(state)) if (!drop.has(key)) out[key] = value;
  return out;
}
