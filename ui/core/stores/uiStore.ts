// The UI choices of this window: screen, dialogs, per-board view choices, queue follows, shortcuts,
// BUSY Bar settings and app size. Persisted as "vantle.ui" (keys shared by every account on this
// machine) and "vantle.ui@<account key>" (keys of one account). The BUSY Bar token is a secret and
// never goes into either record.
import { create } from "zustand";
import { persist, type PersistStorage } from "zustand/middleware";
import { endedFollows, type QueueFollow } from "./follows";
import { PerAccountStorage, withoutWrites } from "./perAccountStorage";
import { busyBarToken, writeSecret } from "../secrets/secrets";
import { useToastStore, type ConfirmRequest, type Toast, type ToastAction, type ToastKind } from "../toast/store";
import type { CardRef } from "../model/boards/keys";

export const UI_RECORD = "vantle.ui";

/** The bar's address over USB, as an http URL. */
export const BUSY_BAR_USB_ADDRESS = "http://10.0.4.20";

export type Route = "focus" | "board" | "team" | "ledger" | "connections" | "settings" | "stats";
export type BoardViewKind = "kanban" | "list";
export type AppSize = "compact" | "default" | "large";
export type BoardSortBy = "manual" | "due" | "priority" | "newest" | "oldest" | "title";
export interface BoardSort {
  by: BoardSortBy;
  reverse: boolean;
}
export interface TaskRef {
  connection_id: number | string;
  board_id: string;
  task_id: string;
}
export interface OpenTask extends TaskRef {
  title: string;
}
/** A queue's cards in queue order, walked under the queue's name (and in its colour, where it has one). */
export interface QueueWalk {
  kind: "queue";
  name: string;
  refs: CardRef[];
  colour?: string | null;
}
/** The list the task tray steps through with next and previous. */
export type TrayWalk = { kind: "sprint" } | { kind: "column" } | QueueWalk;
export interface SharedWork {
  workspace_id: number;
  queue_id: number;
  queue_name: string;
  item: {
    id: number;
    connection_id: number | string;
    board_id: string;
    board_name?: string;
    task_id: string;
    task_title?: string;
    provider?: string;
  } | null;
  opened?: boolean;
  [field: string]: unknown;
}
export type BusyBarPause = { until: number } | { untilStop: true } | { held: true } | null;
export interface BusyBarSettings {
  enabled: boolean;
  address: string;
  /** A secret: held in the credential store, read back into memory when the store loads. */
  token: string;
  layout: string;
  back: boolean;
  pause: BusyBarPause;
}

/** The job whose summary is open: any area may open it, the ledger draws it. */
export interface JobOpening {
  connection_id: number | string;
  board_id: string;
  board_name?: string;
  tab?: "summary" | "settings";
}

export interface UiFields {
  route: Route;
  /** Kept by the toast store; mirrored here for readers of the UI store. */
  toasts: Toast[];
  confirm: ConfirmRequest | null;
  openTask: OpenTask | null;
  trayWalk: TrayWalk | null;
  trayQueue: QueueWalk | null;
  job: JobOpening | null;
  /** A task to show on the board, ringed in `colour` (the focus colour when absent). */
  flashTask: { board_id: string; task_id: string; colour?: string } | null;
  boardChooser: number | string | null;
  settingsSection: string;
  settingsConnection: number | string | null;
  boardKey: string | null;
  boardView: BoardViewKind;
  boardViews: Record<string, BoardViewKind>;
  queueFollows: QueueFollow[];
  lastQueueFollows: QueueFollow[];
  /** The queue's card the timer runs, kept across restarts. */
  queueTask: TaskRef | null;
  inboxOldestFirst: boolean;
  sharedWork: SharedWork | null;
  queueWindow: "mine" | "shared" | null;
  queueColours: boolean;
  myQueueNew: string[];
  sharedQueueSeen: Record<string, number>;
  replyAsDraft: boolean;
  columnFilter: Record<string, unknown>;
  stayOnBoard: Record<string, boolean>;
  boardSort: Record<string, BoardSort>;
  hideSubtasks: Record<string, boolean>;
  autoFinished: Record<string, boolean>;
  eventBoardKnown: boolean;
  startMode: string | null;
  allotment: number;
  workspaceId: number | null;
  spaceId: number | null;
  spaceUser: number | null;
  startPrivate: boolean;
  startTravel: boolean;
  membersCollapsed: boolean;
  quickBoard: string | null;
  shortcuts: Record<string, string>;
  busyBar: BusyBarSettings;
  appSize: AppSize;
}

export interface UiActions {
  go: (route: Route) => void;
  toast: (kind: ToastKind, message: string, action?: ToastAction) => number;
  dismissToast: (id: number) => void;
  ask: (request: ConfirmRequest | null) => void;
  openSettings: (section: string, connection?: number | string | null) => void;
  setBoard: (boardKey: string | null) => void;
  setBoardView: (view: BoardViewKind) => void;
  setBoardViewFor: (boardKey: string, view: BoardViewKind) => void;
  setQueueFollows: (follows: QueueFollow[]) => void;
  setInboxOldestFirst: (value: boolean) => void;
  setSharedWork: (work: SharedWork | null) => void;
  setQueueWindow: (value: "mine" | "shared" | null) => void;
  setQueueColours: (value: boolean) => void;
  addMyQueueNew: (ids: string[]) => void;
  clearMyQueueNew: () => void;
  setSharedQueueSeen: (queueId: number | string, time: number) => void;
  setReplyAsDraft: (value: boolean) => void;
  setQueueTask: (value: TaskRef | null) => void;
  setHideSubtasks: (boardKey: string, value: boolean) => void;
  setAutoFinished: (cardKey: string, value: boolean) => void;
  setColumnFilter: (boardKey: string, value: unknown) => void;
  setEventBoardKnown: (value: boolean) => void;
  setStayOnBoard: (boardKey: string, value: boolean) => void;
  setBoardSort: (boardKey: string, value: BoardSort) => void;
  setStartMode: (value: string | null) => void;
  setAllotment: (minutes: number) => void;
  setWorkspace: (id: number | null) => void;
  setSpace: (id: number | null) => void;
  setStartPrivate: (value: boolean) => void;
  setStartTravel: (value: boolean) => void;
  showTask: (task: OpenTask | null, walk?: TrayWalk | null) => void;
  walkTray: (task: OpenTask, walk: TrayWalk | null) => void;
  setTrayWalk: (walk: TrayWalk | null) => void;
  showJob: (job: JobOpening | null) => void;
  setFlashTask: (value: { board_id: string; task_id: string; colour?: string } | null) => void;
  chooseBoards: (connectionId: number | string | null) => void;
  setMembersCollapsed: (value: boolean) => void;
  setQuickBoard: (boardKey: string | null) => void;
  setShortcut: (id: string, combination: string | null) => void;
  resetShortcuts: () => void;
  setBusyBar: (patch: Partial<BusyBarSettings>) => void;
  setAppSize: (size: AppSize) => void;
  setSettingsConnection: (connection: number | string | null) => void;
}

export type UiState = UiFields & UiActions;

/** Persisted in the record of the signed-in account. */
export const PER_ACCOUNT_KEYS = [
  "boardKey",
  "boardViews",
  "queueFollows",
  "lastQueueFollows",
  "queueTask",
  "sharedWork",
  "myQueueNew",
  "sharedQueueSeen",
  "columnFilter",
  "stayOnBoard",
  "boardSort",
  "hideSubtasks",
  "autoFinished",
  "workspaceId",
  "spaceId",
  "spaceUser",
  "startPrivate",
  "quickBoard",
] as const satisfies readonly (keyof UiFields)[];

/** Persisted in the record every account shares. */
export const SHARED_KEYS = [
  "boardView",
  "replyAsDraft",
  "inboxOldestFirst",
  "eventBoardKnown",
  "allotment",
  "membersCollapsed",
  "shortcuts",
  "busyBar",
  "appSize",
  "queueColours",
] as const satisfies readonly (keyof UiFields)[];

export const BUSY_BAR_DEFAULTS: BusyBarSettings = {
  enabled: false,
  address: BUSY_BAR_USB_ADDRESS,
  token: "",
  layout: "stacked",
  back: true,
  pause: null,
};

export function uiDefaults(): UiFields {
  return {
    route: "focus",
    toasts: useToastStore.getState().toasts,
    confirm: useToastStore.getState().confirm,
    openTask: null,
    trayWalk: null,
    trayQueue: null,
    job: null,
    flashTask: null,
    boardChooser: null,
    settingsSection: "general",
    settingsConnection: null,
    boardKey: null,
    boardView: "kanban",
    boardViews: {},
    queueFollows: [],
    lastQueueFollows: [],
    queueTask: null,
    inboxOldestFirst: true,
    sharedWork: null,
    queueWindow: null,
    queueColours: true,
    myQueueNew: [],
    sharedQueueSeen: {},
    replyAsDraft: false,
    columnFilter: {},
    stayOnBoard: {},
    boardSort: {},
    hideSubtasks: {},
    autoFinished: {},
    eventBoardKnown: false,
    startMode: null,
    allotment: 60,
    workspaceId: null,
    spaceId: null,
    spaceUser: null,
    startPrivate: false,
    startTravel: false,
    membersCollapsed: false,
    quickBoard: null,
    shortcuts: {},
    busyBar: { ...BUSY_BAR_DEFAULTS },
    appSize: "default",
  };
}

/** Keys moved out of a single old "vantle.ui" record keep their space: the gate does not re-pick it. */
export function migrateUiAccountKeys(moved: Record<string, unknown>): Record<string, unknown> {
  return "spaceUser" in moved ? moved : { ...moved, spaceUser: -1 };
}

/** The persisted keys of the state; the BUSY Bar token stays in memory. */
export function persistedUi(state: UiFields): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of [...SHARED_KEYS, ...PER_ACCOUNT_KEYS]) out[key] = state[key];
  const { token: _secret, ...bar } = state.busyBar;
  out.busyBar = bar;
  return out;
}

/** A BUSY Bar token found in an old record, waiting to move into the credential store. */
let legacyBarToken: string | null = null;

export function takeLegacyBusyBarToken(): string | null {
  const found = legacyBarToken;
  legacyBarToken = null;
  return found;
}

const asList = (value: unknown): QueueFollow[] => (Array.isArray(value) ? (value as QueueFollow[]) : []);

/** Overlays a loaded record on the current state: old single follows become lists; the token stays. */
export function mergeUi(persisted: unknown, current: UiState): UiState {
  const loaded = { ...((persisted ?? {}) as Record<string, unknown>) };
  if (!("queueFollows" in loaded) && "queueFollow" in loaded) {
    loaded.queueFollows = loaded.queueFollow ? [loaded.queueFollow] : [];
  }
  if (!("lastQueueFollows" in loaded) && "lastQueueFollow" in loaded) {
    loaded.lastQueueFollows = loaded.lastQueueFollow ? [loaded.lastQueueFollow] : [];
  }
  delete loaded.queueFollow;
  delete loaded.lastQueueFollow;
  if ("queueFollows" in loaded) loaded.queueFollows = asList(loaded.queueFollows);
  if ("lastQueueFollows" in loaded) loaded.lastQueueFollows = asList(loaded.lastQueueFollows);

  const bar = loaded.busyBar;
  if (typeof bar === "object" && bar !== null) {
    const { token, ...rest } = bar as Record<string, unknown>;
    if (typeof token === "string" && token !== "") legacyBarToken = token;
    loaded.busyBar = { ...BUSY_BAR_DEFAULTS, ...rest, token: current.busyBar.token };
  } else {
    delete loaded.busyBar;
  }

  const known = new Set<string>([...SHARED_KEYS, ...PER_ACCOUNT_KEYS]);
  const picked: Partial<UiFields> = {};
  for (const [key, value] of Object.entries(loaded)) {
    if (known.has(key)) (picked as Record<string, unknown>)[key] = value;
  }
  return { ...current, ...picked };
}

const sameTask = (a: TaskRef, b: TaskRef) =>
  String(a.connection_id) === String(b.connection_id) && a.board_id === b.board_id && String(a.task_id) === String(b.task_id);

function withEntry<V>(map: Record<string, V>, key: string, value: V | undefined): Record<string, V> {
  const next = { ...map };
  if (value === undefined) delete next[key];
  else next[key] = value;
  return next;
}

/** Drops writes until the store has loaded its records once: the defaults never overwrite them. */
function loadedFirst<S>(storage: PersistStorage<S>): PersistStorage<S> {
  return {
    getItem: (name) => storage.getItem(name),
    setItem: (name, value) => (useUiStore.persist.hasHydrated() ? storage.setItem(name, value) : undefined),
    removeItem: (name) => storage.removeItem(name),
  };
}

export const useUiStore = create<UiState>()(
  persist(
    (set, get) => ({
      ...uiDefaults(),
      toast: (kind, message, action) => useToastStore.getState().toast(kind, message, action),
      dismissToast: (id) => useToastStore.getState().dismissToast(id),
      ask: (request) => useToastStore.getState().ask(request),
      go: (route) => {
        const { route: from } = get();
        if (route === "connections") set({ route: "settings", settingsSection: "connections", settingsConnection: null });
        else if (route === "settings" && from !== "settings") set({ route: "settings", settingsSection: "general", settingsConnection: null });
        // Going where the window already is changes nothing (and writes nothing).
        else if (route !== from) set({ route });
      },
      openSettings: (section, connection = null) => set({ route: "settings", settingsSection: section, settingsConnection: connection }),
      setBoard: (boardKey) => set({ boardKey }),
      setBoardView: (boardView) => set({ boardView }),
      setBoardViewFor: (boardKey, view) => set((s) => ({ boardViews: { ...s.boardViews, [boardKey]: view }, boardView: view })),
      setQueueFollows: (follows) =>
        set((s) => ({
          queueFollows: follows,
          lastQueueFollows: endedFollows(s.queueFollows, s.lastQueueFollows, follows),
        })),
      setInboxOldestFirst: (inboxOldestFirst) => set({ inboxOldestFirst }),
      setSharedWork: (sharedWork) => set({ sharedWork }),
      setQueueWindow: (queueWindow) => set({ queueWindow }),
      setQueueColours: (queueColours) => set({ queueColours }),
      addMyQueueNew: (ids) =>
        set((s) => {
          const fresh = ids.filter((id, i) => !s.myQueueNew.includes(id) && ids.indexOf(id) === i);
          return fresh.length === 0 ? s : { myQueueNew: [...s.myQueueNew, ...fresh] };
        }),
      clearMyQueueNew: () => set((s) => (s.myQueueNew.length === 0 ? s : { myQueueNew: [] })),
      setSharedQueueSeen: (queueId, time) => set((s) => ({ sharedQueueSeen: { ...s.sharedQueueSeen, [String(queueId)]: time } })),
      setReplyAsDraft: (replyAsDraft) => set({ replyAsDraft }),
      setQueueTask: (queueTask) => set({ queueTask }),
      setHideSubtasks: (boardKey, value) => set((s) => ({ hideSubtasks: { ...s.hideSubtasks, [boardKey]: value } })),
      setAutoFinished: (cardKey, value) => set((s) => ({ autoFinished: withEntry(s.autoFinished, cardKey, value ? true : undefined) })),
      setColumnFilter: (boardKey, value) => set((s) => ({ columnFilter: { ...s.columnFilter, [boardKey]: value } })),
      setEventBoardKnown: (eventBoardKnown) => set({ eventBoardKnown }),
      setStayOnBoard: (boardKey, value) => set((s) => ({ stayOnBoard: { ...s.stayOnBoard, [boardKey]: value } })),
      setBoardSort: (boardKey, value) => set((s) => ({ boardSort: { ...s.boardSort, [boardKey]: value } })),
      setStartMode: (startMode) => set({ startMode }),
      setAllotment: (allotment) => set({ allotment }),
      setWorkspace: (workspaceId) => set({ workspaceId }),
      setSpace: (id) => set(id === null ? { spaceId: null } : { spaceId: id, workspaceId: id }),
      setStartPrivate: (startPrivate) => set({ startPrivate }),
      setStartTravel: (startTravel) => set({ startTravel }),
      showTask: (task, walk = null) =>
        set((s) => {
          const next: Partial<UiFields> = {
            openTask: task,
            trayWalk: task ? walk : null,
            trayQueue: task && walk?.kind === "queue" ? walk : null,
          };
          const item = s.sharedWork?.item;
          if (task && item && !s.sharedWork?.opened && sameTask(task, item)) {
            next.sharedWork = { ...s.sharedWork!, opened: true };
          }
          return next;
        }),
      walkTray: (task, walk) => set({ openTask: task, trayWalk: walk }),
      setTrayWalk: (trayWalk) => set({ trayWalk }),
      showJob: (job) => set({ job }),
      setFlashTask: (flashTask) => set({ flashTask }),
      chooseBoards: (boardChooser) => set({ boardChooser }),
      setMembersCollapsed: (membersCollapsed) => set({ membersCollapsed }),
      setQuickBoard: (quickBoard) => set({ quickBoard }),
      setShortcut: (id, combination) => set((s) => ({ shortcuts: withEntry(s.shortcuts, id, combination === null ? undefined : combination) })),
      resetShortcuts: () => set({ shortcuts: {} }),
      setBusyBar: (patch) => {
        const before = get().busyBar.token;
        set((s) => ({ busyBar: { ...s.busyBar, ...patch } }));
        if (patch.token !== undefined && patch.token !== before) void writeSecret(busyBarToken, patch.token || null);
      },
      setAppSize: (appSize) => set({ appSize }),
      setSettingsConnection: (settingsConnection) => set({ settingsConnection }),
    }),
    {
      name: UI_RECORD,
      version: 0,
      storage: loadedFirst(PerAccountStorage<Record<string, unknown>>(PER_ACCOUNT_KEYS, migrateUiAccountKeys)),
      skipHydration: true,
      partialize: (state) => persistedUi(state),
      merge: (persisted, current) => mergeUi(persisted, current),
    },
  ),
);

// The toast list and the open confirmation follow the toast store; mirroring them writes no record.
useToastStore.subscribe(({ toasts, confirm }) => {
  const ui = useUiStore.getState();
  if (ui.toasts !== toasts || ui.confirm !== confirm) withoutWrites(() => useUiStore.setState({ toasts, confirm }));
});

/** Opens a settings section from code outside components. */
export function openSettingsSection(section: string, connection: number | string | null = null): void {
  useUiStore.getState().openSettings(section, connection);
}

/** Resets the store to its defaults, keeping the keys every account shares (and the bar's token). */
export function resetUiToSharedDefaults(): void {
  const state = useUiStore.getState();
  const kept: Partial<UiFields> = {};
  for (const key of SHARED_KEYS) (kept as Record<string, unknown>)[key] = state[key];
  useUiStore.setState({ ...uiDefaults(), ...kept });
}
