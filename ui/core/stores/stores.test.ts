// @vitest-environment jsdom
// The stores as a window meets them: boot, sign-in, account switches and the other windows' writes.
// Each test loads the modules afresh, as a new window would; the host's credential store is a fake
// bridge holding the secrets in a map.

const HUB = "https://hub.example";
const A = { id: 1, name: "Ann", email: "a@x" };
const B = { id: 2, name: "Bob", email: "b@x" };
const keyA = `vantle.ui@${HUB}#1`;
const keyB = `vantle.ui@${HUB}#2`;
const rec = (state: object) => JSON.stringify({ state, version: 0 });

type Call = { command: string; args: Record<string, unknown> };
let keyring: Map<string, string>;
let calls: Call[];
let holdWrites: Array<() => void> | null;

function slot(args: Record<string, unknown>): string {
  return args.kind === "hub_token" ? `hub:${String(args.hubUrl)}` : String(args.kind);
}

beforeEach(() => {
  localStorage.clear();
  keyring = new Map();
  calls = [];
  holdWrites = null;
  (globalThis as { __VANTLE__?: unknown }).__VANTLE__ = {
    label: "main",
    listen: async () => () => {},
    invoke: async (command: string, args: Record<string, unknown> = {}) => {
      calls.push({ command, args });
      if (command !== "secret_read" && holdWrites) await new Promise<void>((resolve) => holdWrites!.push(resolve));
      if (command === "secret_read") return keyring.get(slot(args)) ?? null;
      if (command === "secret_write") keyring.set(slot(args), String(args.value));
      if (command === "secret_delete") keyring.delete(slot(args));
      return null;
    },
  };
  vi.resetModules();
});

afterEach(() => {
  delete (globalThis as { __VANTLE__?: unknown }).__VANTLE__;
});

async function openWindow() {
  const auth = await import("./authStore");
  const ui = await import("./uiStore");
  const boot = await import("./boot");
  const sync = await import("./storageSync");
  const reset = await import("./accountReset");
  const stop = await boot.bootStores({ panel: false, storageSync: false });
  const settle = async () => {
    for (let i = 0; i < 5; i += 1) {
      await auth.afterAuthWrites();
      await new Promise((r) => setTimeout(r, 0));
    }
  };
  return { auth, ui, sync, reset, stop, settle };
}

function everyStoredValue(): string {
  return Object.keys(localStorage)
    .map((k) => `${k}=${localStorage.getItem(k)}`)
    .join("\n");
}

describe("boot", () => {
  it("reads the token before the UI store loads, so an upgraded account keeps its space", async () => {
    localStorage.setItem("vantle.auth", rec({ hubUrl: HUB, user: A }));
    localStorage.setItem("vantle.ui", rec({ boardKey: "1:b", spaceId: 4, workspaceId: 4, shortcuts: { quickPanel: "" } }));
    keyring.set(`hub:${HUB}`, "tok-a");
    const w = await openWindow();

    expect(w.auth.useAuthStore.getState().token).toBe("tok-a");
    const ui = w.ui.useUiStore.getState();
    expect([ui.boardKey, ui.spaceId, ui.spaceUser, ui.shortcuts]).toEqual(["1:b", 4, -1, { quickPanel: "" }]);
    expect(JSON.parse(localStorage.getItem(keyA)!).state).toEqual({ boardKey: "1:b", spaceId: 4, workspaceId: 4, spaceUser: -1 });
    expect(JSON.parse(localStorage.getItem("vantle.ui")!).state).toEqual({ shortcuts: { quickPanel: "" } });
  });

  it("moves a token left in an old sign-in record into the credential store", async () => {
    localStorage.setItem("vantle.auth", rec({ hubUrl: HUB, user: A, token: "legacy" }));
    const w = await openWindow();
    await w.settle();
    expect(w.auth.useAuthStore.getState().token).toBe("legacy");
    expect(keyring.get(`hub:${HUB}`)).toBe("legacy");
    expect(JSON.parse(localStorage.getItem("vantle.auth")!).state).toEqual({ hubUrl: HUB, user: A });
  });

  it("moves a BUSY Bar token left in an old UI record into the credential store", async () => {
    localStorage.setItem("vantle.ui", rec({ busyBar: { enabled: true, address: "http://10.0.0.9", token: "bar-pw", back: false } }));
    const w = await openWindow();
    await w.settle();
    expect(w.ui.useUiStore.getState().busyBar).toMatchObject({ enabled: true, token: "bar-pw", back: false, layout: "stacked" });
    expect(keyring.get("busy_bar_token")).toBe("bar-pw");
    expect(localStorage.getItem("vantle.ui")).not.toContain("bar-pw");
  });

  it("never stores the defaults over the records when a store changes before it has loaded", async () => {
    const records = { "vantle.auth": rec({ hubUrl: HUB, user: A }), [keyA]: rec({ boardKey: "a-board" }), "vantle.ui": rec({ appSize: "large" }) };
    for (const [k, v] of Object.entries(records)) localStorage.setItem(k, v);
    keyring.set(`hub:${HUB}`, "tok-a");
    const auth = await import("./authStore");
    const ui = await import("./uiStore");
    auth.useAuthStore.getState().setRevealHub(true);
    ui.useUiStore.getState().go("ledger");
    ui.useUiStore.getState().setAllotment(30);
    await auth.afterAuthWrites();
    for (const [k, v] of Object.entries(records)) expect(localStorage.getItem(k)).toBe(v);
    const w = await openWindow();
    expect([w.ui.useUiStore.getState().boardKey, w.ui.useUiStore.getState().appSize]).toEqual(["a-board", "large"]);
  });
});

describe("sign-in", () => {
  it("keeps the token out of every local-storage record", async () => {
    localStorage.setItem("vantle.auth", rec({ hubUrl: HUB, user: A, token: "legacy-1" }));
    localStorage.setItem("vantle.ui", rec({ busyBar: { token: "legacy-bar" } }));
    const w = await openWindow();
    w.auth.useAuthStore.getState().signIn(HUB, "secret-b", B);
    w.ui.useUiStore.getState().setBusyBar({ token: "bar-secret", enabled: true });
    w.ui.useUiStore.getState().setBoard("2:x");
    await w.settle();

    expect(keyring.get(`hub:${HUB}`)).toBe("secret-b");
    expect(keyring.get("busy_bar_token")).toBe("bar-secret");
    const stored = everyStoredValue();
    for (const secret of ["legacy-1", "legacy-bar", "secret-b", "bar-secret"]) expect(stored).not.toContain(secret);
    expect(stored).toContain("2:x");
  });

  it("writes the sign-in record only after the credential store holds the token", async () => {
    const w = await openWindow();
    holdWrites = [];
    w.auth.useAuthStore.getState().signIn(HUB, "tok", A);
    await new Promise((r) => setTimeout(r, 0));
    expect(localStorage.getItem("vantle.auth")).toBeNull();
    holdWrites.forEach((release) => release());
    holdWrites = null;
    await w.settle();
    expect(JSON.parse(localStorage.getItem("vantle.auth")!).state.user).toEqual(A);
  });

  it("deletes the token from the credential store on sign-out and keeps the hub URL", async () => {
    localStorage.setItem("vantle.auth", rec({ hubUrl: HUB, user: A }));
    keyring.set(`hub:${HUB}`, "tok-a");
    const w = await openWindow();
    w.auth.useAuthStore.getState().signOut();
    await w.settle();
    expect(keyring.has(`hub:${HUB}`)).toBe(false);
    expect(JSON.parse(localStorage.getItem("vantle.auth")!).state).toEqual({ hubUrl: HUB, user: null });
  });
});

describe("the hub a fresh window offers", () => {
  it.each([
    ["the host's hub", { hubUrl: "http://127.0.0.1:8055/" }, "http://127.0.0.1:8055"],
    ["the built-in hub without host settings", undefined, "http://127.0.0.1:8000"],
    ["the built-in hub when the setting is not text", { hubUrl: 8055 }, "http://127.0.0.1:8000"],
    ["the built-in hub when the setting is blank", { hubUrl: "  " }, "http://127.0.0.1:8000"],
  ])("offers %s", async (_name, settings, expected) => {
    Object.assign((globalThis as unknown as { __VANTLE__: Record<string, unknown> }).__VANTLE__, { settings });
    const w = await openWindow();
    expect(w.auth.useAuthStore.getState().hubUrl).toBe(expected);
  });

  it("keeps a stored hub over the host's", async () => {
    localStorage.setItem("vantle.auth", rec({ hubUrl: HUB, user: null }));
    Object.assign((globalThis as unknown as { __VANTLE__: Record<string, unknown> }).__VANTLE__, { settings: { hubUrl: "http://127.0.0.1:8055" } });
    const w = await openWindow();
    expect(w.auth.useAuthStore.getState().hubUrl).toBe(HUB);
  });
});

describe("account switch", () => {
  it("A→B→A leaves A's record byte-identical and keeps the shared choices", async () => {
    localStorage.setItem("vantle.auth", rec({ hubUrl: HUB, user: A }));
    localStorage.setItem(keyA, rec({ boardKey: "a-board", spaceId: 3, spaceUser: 1, queueFollows: [] }));
    localStorage.setItem(keyB, rec({ boardKey: "b-board", queueFollows: [{ connection_id: 1, board_id: "b", column_id: "c" }] }));
    keyring.set(`hub:${HUB}`, "tok-a");
    const w = await openWindow();
    w.ui.useUiStore.getState().setAppSize("large");
    w.ui.useUiStore.getState().setShortcut("quickPanel", "Alt+J");
    await w.settle();
    const aBefore = localStorage.getItem(keyA);

    w.auth.useAuthStore.getState().signIn(HUB, "tok-b", B);
    await w.settle();
    const onB = w.ui.useUiStore.getState();
    expect(onB.boardKey).toBe("b-board");
    expect(onB.queueFollows).toHaveLength(1);
    expect([onB.appSize, onB.shortcuts, onB.spaceUser]).toEqual(["large", { quickPanel: "Alt+J" }, null]);
    expect(localStorage.getItem(keyA)).toBe(aBefore);

    w.auth.useAuthStore.getState().signIn(HUB, "tok-a2", A);
    await w.settle();
    expect(w.ui.useUiStore.getState().boardKey).toBe("a-board");
    expect(localStorage.getItem(keyA)).toBe(aBefore);
  });

  it("clears the server-state cache and the other stores' registered state", async () => {
    localStorage.setItem("vantle.auth", rec({ hubUrl: HUB, user: A }));
    keyring.set(`hub:${HUB}`, "tok-a");
    const w = await openWindow();
    const { queryClient } = await import("../cache/queryClient");
    queryClient.setQueryData(["boards"], [{ id: "a" }]);
    const sprintReset = vi.fn();
    w.reset.onAccountReset(sprintReset);
    w.ui.useUiStore.getState().go("ledger");

    w.auth.useAuthStore.getState().signOut();
    expect(queryClient.getQueryData(["boards"])).toBeUndefined();
    expect(sprintReset).toHaveBeenCalledTimes(1);
    expect(w.ui.useUiStore.getState().route).toBe("focus");
  });

  it("clears an area's store on the switch and on the tests' resetAll, to its first state", async () => {
    localStorage.setItem("vantle.auth", rec({ hubUrl: HUB, user: A }));
    keyring.set(`hub:${HUB}`, "tok-a");
    const w = await openWindow();
    const { create } = await import("zustand");
    const { clearsWithAccount } = await import("./areaStore");
    const { resetAll } = await import("../links/index.ts");
    const initial = () => ({ open: null as string | null, seen: [] as string[] });
    const area = create<ReturnType<typeof initial> & { bump: () => void }>()((set) => ({ ...initial(), bump: () => set((s) => ({ seen: [...s.seen, "x"] })) }));
    clearsWithAccount(area, initial);

    area.setState({ open: "receipt", seen: ["a"] });
    w.auth.useAuthStore.getState().signIn(HUB, "tok-b", B);
    expect([area.getState().open, area.getState().seen]).toEqual([null, []]);
    area.getState().bump();
    expect(area.getState().seen).toEqual(["x"]);
    area.setState({ open: "entry" });
    resetAll();
    expect([area.getState().open, area.getState().seen]).toEqual([null, []]);
  });

  it("does not re-pick the space in the quick panel", async () => {
    localStorage.setItem(keyB, rec({ spaceId: 9, spaceUser: 2 }));
    const w = await openWindow();
    w.stop();
    const stop = w.reset.watchAccountChanges(true);
    w.auth.useAuthStore.getState().signIn(HUB, "tok-b", B);
    expect(w.ui.useUiStore.getState().spaceUser).toBe(2);
    stop();
  });
});

describe("other windows", () => {
  it("reloads the sign-in from storage with the token from the credential store, changing account once", async () => {
    const w = await openWindow();
    const seen: Array<string | null> = [];
    w.auth.useAuthStore.subscribe((s) => seen.push(s.token));
    keyring.set(`hub:${HUB}`, "tok-b");
    localStorage.setItem("vantle.auth", rec({ hubUrl: HUB, user: B }));
    localStorage.setItem(keyB, rec({ boardKey: "b-board" }));
    w.sync.handleStorageKey("vantle.auth");
    await w.settle();

    expect(w.auth.useAuthStore.getState()).toMatchObject({ user: B, token: "tok-b" });
    expect(seen).toEqual(["tok-b"]);
    expect(w.ui.useUiStore.getState().boardKey).toBe("b-board");
    expect(localStorage.getItem("vantle.auth")).toBe(rec({ hubUrl: HUB, user: B }));
  });

  it("signs out when another window signed out", async () => {
    localStorage.setItem("vantle.auth", rec({ hubUrl: HUB, user: A }));
    keyring.set(`hub:${HUB}`, "tok-a");
    const w = await openWindow();
    localStorage.setItem("vantle.auth", rec({ hubUrl: HUB, user: null }));
    w.sync.handleStorageKey("vantle.auth");
    expect(w.auth.useAuthStore.getState()).toMatchObject({ user: null, token: null });
  });

  it("reloads the UI store when another window writes a UI record", async () => {
    localStorage.setItem("vantle.auth", rec({ hubUrl: HUB, user: A }));
    keyring.set(`hub:${HUB}`, "tok-a");
    const w = await openWindow();
    w.ui.useUiStore.getState().go("board");
    localStorage.setItem(keyA, rec({ boardKey: "from-quick" }));
    localStorage.setItem("vantle.ui", rec({ allotment: 25 }));
    const removeListener = w.sync.installStorageSync();
    window.dispatchEvent(new StorageEvent("storage", { key: keyA }));
    removeListener();
    const ui = w.ui.useUiStore.getState();
    expect([ui.boardKey, ui.allotment, ui.route]).toEqual(["from-quick", 25, "board"]);
  });
});

describe("toasts", () => {
  it("forwards toasts and confirmations to the toast store and mirrors them without writing a record", async () => {
    localStorage.setItem("vantle.auth", rec({ hubUrl: HUB, user: A }));
    keyring.set(`hub:${HUB}`, "tok-a");
    const w = await openWindow();
    const toast = await import("../toast/store");
    await w.settle();
    const writes = vi.spyOn(Storage.prototype, "setItem");
    w.ui.useUiStore.getState().toast("info", "Saved.");
    toast.showToast("error", "Nope.");
    w.ui.useUiStore.getState().ask({ title: "Sure?", body: "", confirmLabel: "Yes", onConfirm: () => {} });
    const ui = w.ui.useUiStore.getState();
    expect(ui.toasts.map((t) => t.message)).toEqual(["Saved.", "Nope."]);
    expect(toast.useToastStore.getState().toasts).toBe(ui.toasts);
    expect(ui.confirm?.title).toBe("Sure?");
    w.ui.useUiStore.getState().dismissToast(ui.toasts[0]!.id);
    expect(toast.useToastStore.getState().toasts.map((t) => t.message)).toEqual(["Nope."]);
    await w.settle();
    expect(writes).not.toHaveBeenCalled();
    writes.mockRestore();
  });
});
