// Start prompts: the main window checks for tasks whose start time has come, raises a notice for
// each new one, and the Focus screen shows them one at a time.
import { useEffect } from "react";
import { create } from "zustand";
import { notify, onWindowFocus } from "../../core/bridge/index.ts";
import { deviceTimeZone } from "../../core/cache/time.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { getHub } from "../../core/hub/index.ts";
import type { Task, User } from "../../core/hub/records.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { timerDeps } from "../links.ts";
import {
  answerPrompt,
  dueList,
  PROMPT_CHECK_MS,
  PROMPTS_KEY,
  promptNotice,
  readPromptStore,
  snoozePrompt,
  withKeys,
  writePromptStore,
  type DueEntry,
  type PromptStore,
} from "./model/prompts.ts";

export type PromptTaskRecord = Task & { board_name?: string | null; board_provider?: string | null; provider?: string | null };

interface PromptsState {
  store: PromptStore;
  due: DueEntry<PromptTaskRecord>[];
  setStore: (store: PromptStore) => void;
  setDue: (due: DueEntry<PromptTaskRecord>[]) => void;
}

function readStored(): PromptStore {
  try {
    return readPromptStore(globalThis.localStorage?.getItem(PROMPTS_KEY) ?? null);
  } catch {
    return readPromptStore(null);
  }
}

export const usePromptsStore = create<PromptsState>((set) => ({
  store: readStored(),
  due: [],
  setStore: (store) => {
    try {
      globalThis.localStorage?.setItem(PROMPTS_KEY, writePromptStore(store));
    } catch {
      // a full or missing storage keeps the prompts in memory
    }
    set({ store });
  },
  setDue: (due) => set({ due }),
}));

if (typeof window !== "undefined") {
  window.addEventListener("storage", (e) => {
    if (e.key === PROMPTS_KEY) usePromptsStore.setState({ store: readPromptStore(e.newValue) });
  });
}

function zone(): string {
  const me = timerDeps().qc.getQueryData<User>(queryKeys.me);
  const tz = me?.settings?.timezone;
  return typeof tz === "string" && tz !== "" ? tz : deviceTimeZone();
}

let checking = false;

/** One check: the due list replaced, each new due task notified. Failures keep the last list. */
export async function checkStartPrompts(): Promise<void> {
  if (checking) return;
  checking = true;
  try {
    const now = timerDeps().now();
    const from = new Date(now - 12 * 3_600_000).toISOString();
    const to = new Date(now + 60_000).toISOString();
    const tasks = (await getHub().startingTasks(from, to)) as PromptTaskRecord[];
    const { store, setStore, setDue } = usePromptsStore.getState();
    const due = dueList(Array.isArray(tasks) ? tasks : [], store, now);
    setDue(due);
    const fresh = due.filter((e) => !store.notified.includes(e.key));
    if (fresh.length === 0) return;
    setStore({
      ...store,
      notified: withKeys(
        store.notified,
        fresh.map((e) => e.key),
      ),
    });
    for (const entry of fresh) {
      const { title, body } = promptNotice(entry, store, now, zone());
      void notify(title, body).catch(() => undefined);
    }
  } catch {
    // the last due list stays
  } finally {
    checking = false;
  }
}

/** Main window, signed in and enabled: checks at once, every minute and when the window regains focus. */
export function useStartPrompts(): void {
  const signedIn = useAuthStore((s) => s.token !== null);
  const enabled = usePromptsStore((s) => s.store.enabled);
  useEffect(() => {
    if (!signedIn || !enabled) return;
    void checkStartPrompts();
    const timer = setInterval(() => void checkStartPrompts(), PROMPT_CHECK_MS);
    const stopFocus = onWindowFocus((focused) => focused && void checkStartPrompts());
    const onFocus = () => void checkStartPrompts();
    window.addEventListener("focus", onFocus);
    return () => {
      clearInterval(timer);
      stopFocus();
      window.removeEventListener("focus", onFocus);
    };
  }, [signedIn, enabled]);
}

/** Snoozes a prompt for ten minutes; it leaves the list and notifies again when it comes back. */
export function snoozeStartPrompt(key: string): void {
  const { store, setStore, due, setDue } = usePromptsStore.getState();
  setStore(snoozePrompt(store, key, timerDeps().now()));
  setDue(due.filter((e) => e.key !== key));
}

/** Answers a prompt: it never shows again. */
export function answerStartPrompt(key: string): void {
  const { store, setStore, due, setDue } = usePromptsStore.getState();
  setStore(answerPrompt(store, key));
  setDue(due.filter((e) => e.key !== key));
}

export function setStartPromptsEnabled(enabled: boolean): void {
  const { store, setStore } = usePromptsStore.getState();
  setStore({ ...store, enabled });
}
