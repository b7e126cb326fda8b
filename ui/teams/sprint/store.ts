// The window's copy of the sprint and its two-way sync with the hub. Every change to the sprint's
// fields is sent; a sprint read from the hub replaces them unless a write is in flight or this
// window holds a change the hub has not taken yet (which is then sent again). Both sides are
// compared through one canonical text, so an echo of this window's own write changes nothing.
import { create } from "zustand";
import type { Sprint } from "../../core/hub/records.ts";
import { sprintDeps } from "./links.ts";
import { emptyHeld, readSprint, sprintRecord, sprintText, type SprintCard, type SprintFields, type SprintHeld, type SprintReceiptRecord } from "./rules.ts";

export const sprintKey = ["sprint"] as const;
export const sprintStaleMs = 60_000;

export interface SprintStore {
  cards: SprintCard[];
  startedAt: number;
  budgetMinutes: number | null;
  held: SprintHeld;
  receipt: SprintReceiptRecord | null;
  windowOpen: boolean;
  set: (partial: Partial<Omit<SprintStore, "set">>) => void;
}

export const emptySprint = (): Pick<SprintStore, "cards" | "startedAt" | "budgetMinutes" | "held"> => ({
  cards: [],
  startedAt: 0,
  budgetMinutes: null,
  held: emptyHeld(),
});

export const useSprintStore = create<SprintStore>()((set) => ({
  ...emptySprint(),
  receipt: null,
  windowOpen: false,
  set: (partial) => set(partial),
}));

const fieldsOf = (s: Pick<SprintStore, "cards" | "startedAt" | "budgetMinutes" | "held">): SprintFields => ({
  cards: s.cards,
  startedAt: s.startedAt,
  budgetMinutes: s.budgetMinutes,
  held: s.held,
});

// ---- sync --------------------------------------------------------------------------------------

const sync = {
  /** The text the hub is known to hold (acknowledged or read); undefined once forgotten. */
  lastSynced: "null" as string | undefined,
  /** A write failed: this window holds a change the hub has not taken. */
  unsent: false,
  inFlight: 0,
  /** A hub sprint is being applied: the store change it causes is not sent back. */
  applying: false,
  chain: Promise.resolve() as Promise<unknown>,
};

/** Forgets the last synced text: the next change is sent whatever it is. */
export function resetSprintSync(): void {
  sync.lastSynced = undefined;
  sync.unsent = false;
}

/** Sends the window's sprint after the writes before it; only an acknowledged write counts as synced. */
function sendSprint(): Promise<unknown> {
  sync.inFlight++;
  const turn = sync.chain.then(async () => {
    const fields = fieldsOf(useSprintStore.getState());
    const text = sprintText(fields);
    if (text === sync.lastSynced) {
      sync.unsent = false;
      return;
    }
    try {
      await sprintDeps().hub().setSprint(sprintRecord(fields));
      sync.lastSynced = text;
      sync.unsent = false;
    } catch {
      // The hub did not take it: the next change or the next read sends it again.
      sync.unsent = true;
    }
  });
  sync.chain = turn.finally(() => {
    sync.inFlight--;
  });
  return sync.chain;
}

/** Sends the sprint when its synced fields changed; answers the write (for tests) or null. */
function storeChanged(state: SprintStore, before: SprintStore): Promise<unknown> | null {
  if (sync.applying) return null;
  if (state.cards === before.cards && state.startedAt === before.startedAt && state.budgetMinutes === before.budgetMinutes && state.held === before.held) {
    return null;
  }
  if (sprintText(fieldsOf(state)) === sync.lastSynced) return null;
  return sendSprint();
}

/** Applies a sprint read from the hub (see the file's head); the receipt and the window stay. */
export function applyHubSprint(value: Sprint | null | unknown): void {
  if (sync.inFlight > 0) return;
  if (sync.unsent) {
    void sendSprint();
    return;
  }
  const read = readSprint(value);
  const text = sprintText(read);
  if (text === sync.lastSynced) return;
  sync.lastSynced = text;
  sync.applying = true;
  try {
    useSprintStore.setState(read ? { cards: read.cards, startedAt: read.startedAt, budgetMinutes: read.budgetMinutes, held: read.held } : emptySprint());
  } finally {
    sync.applying = false;
  }
}

let unsubscribers: (() => void)[] = [];

/** Sends store changes to the hub and applies every sprint the cache receives. Answers the stopper. */
export function installSprintSync(): () => void {
  stopSprintSync();
  const { qc } = sprintDeps();
  unsubscribers.push(useSprintStore.subscribe((state, before) => void storeChanged(state, before)));
  unsubscribers.push(
    qc.getQueryCache().subscribe((event) => {
      if (event.type !== "updated" || event.action.type !== "success") return;
      const key = event.query.queryKey;
      if (key.length !== 1 || key[0] !== sprintKey[0]) return;
      applyHubSprint(event.query.state.data);
    }),
  );
  return stopSprintSync;
}

export function stopSprintSync(): void {
  unsubscribers.forEach((stop) => stop());
  unsubscribers = [];
}

/** Waits for every sprint write queued so far (tests). */
export const sprintWritesSettled = (): Promise<unknown> => sync.chain;

/** Empties the store without sending anything, then forgets the sync (account change, tests). */
export function emptySprintForAccount(): void {
  sync.applying = true;
  try {
    useSprintStore.setState({ ...emptySprint(), receipt: null, windowOpen: false });
  } finally {
    sync.applying = false;
  }
  resetSprintSync();
}

/** Back to the first state: the hub holds no sprint as far as this window knows (tests). */
export function resetSprintStore(): void {
  emptySprintForAccount();
  sync.lastSynced = "null";
  sync.inFlight = 0;
  sync.chain = Promise.resolve();
}

// ---- the locally kept sprint of older versions -------------------------------------------------

const legacyName = "vantle.sprint";

/**
 * The sprint an older version kept in local storage ("vantle.sprint@<account>", then
 * "vantle.sprint"), with the names it was found under. Nothing is removed here: the records go only
 * once the hub holds the sprint.
 */
export function readLegacySprint(): { sprint: Sprint; names: string[] } | null {
  try {
    const storage = sprintDeps().storage();
    if (!storage) return null;
    const account = sprintDeps().accountKey();
    const names = [...(account ? [`${legacyName}@${account}`] : []), legacyName].filter((name) => storage.getItem(name) !== null);
    for (const name of names) {
      const persisted = JSON.parse(storage.getItem(name) ?? "null") as { state?: unknown } | null;
      const state = persisted && typeof persisted === "object" ? (persisted.state as Record<string, unknown> | undefined) : undefined;
      if (!state || !Array.isArray(state.cards) || state.cards.length === 0) continue;
      const laid = { ...emptySprint(), ...state };
      const read = readSprint({ started_at: laid.startedAt, budget_minutes: laid.budgetMinutes, cards: laid.cards, held: laid.held });
      if (read) return { sprint: sprintRecord(read)!, names };
    }
    return names.length > 0 ? { sprint: null as unknown as Sprint, names } : null;
  } catch {
    return null;
  }
}

function removeLegacy(names: string[]): void {
  try {
    const storage = sprintDeps().storage();
    for (const name of names) storage?.removeItem(name);
  } catch {
    // A record that cannot be removed is read again next time.
  }
}

/**
 * The `useSprint` fetch: the hub's sprint; when it has none, an older locally kept one is sent with
 * `setSprint` and the answer used (null on failure, the records kept for the next read).
 */
export async function fetchSprint(): Promise<Sprint | null> {
  const hub = sprintDeps().hub();
  const own = await hub.sprint();
  if (own) return own;
  const legacy = readLegacySprint();
  if (!legacy) return null;
  if (!legacy.sprint) {
    removeLegacy(legacy.names);
    return null;
  }
  try {
    const answer = await hub.setSprint(legacy.sprint);
    removeLegacy(legacy.names);
    return answer ?? legacy.sprint;
  } catch {
    return null;
  }
}
