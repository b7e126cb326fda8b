import { forgetReadAccounts, PerAccountStorage, withoutWrites } from "./perAccountStorage";
import type { StorageSource } from "./localRecords";

/** A Storage over a plain map, as the webview's local storage behaves. */
function memoryStorage(initial: Record<string, string> = {}): Storage & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return {
    data,
    get length() {
      return data.size;
    },
    clear: () => data.clear(),
    getItem: (k) => data.get(k) ?? null,
    key: (i) => [...data.keys()][i] ?? null,
    removeItem: (k) => void data.delete(k),
    setItem: (k, v) => void data.set(k, String(v)),
  };
}

const A = "https://hub.example#1";
const B = "https://hub.example#2";
const rec = (state: object, version = 0) => JSON.stringify({ state, version });
const addSpaceUser = (moved: Record<string, unknown>) => ("spaceUser" in moved ? moved : { ...moved, spaceUser: -1 });

function setup(initial: Record<string, string>, account: string | null, keys: readonly string[] | "all" = ["boardKey", "spaceUser"]) {
  forgetReadAccounts();
  const storage = memoryStorage(initial);
  const who = { account };
  const source: StorageSource = () => storage;
  const adapter = PerAccountStorage<Record<string, unknown>>(keys, keys === "all" ? undefined : addSpaceUser, {
    storage: source,
    currentAccount: () => who.account,
  });
  return { storage, who, adapter };
}

describe("per-account read and migration", () => {
  it.each([
    {
      name: "signed in with no per-account record: the per-account keys move there, with spaceUser -1",
      initial: { "vantle.ui": rec({ boardKey: "1:b", shortcuts: { quick: "Alt+K" } }, 0) },
      account: A,
      state: { boardKey: "1:b", spaceUser: -1, shortcuts: { quick: "Alt+K" } },
      after: {
        "vantle.ui": rec({ shortcuts: { quick: "Alt+K" } }),
        [`vantle.ui@${A}`]: rec({ boardKey: "1:b", spaceUser: -1 }),
      },
    },
    {
      name: "signed out: the per-account keys are dropped, the shared keys stay",
      initial: { "vantle.ui": rec({ boardKey: "1:b", shortcuts: { quick: "Alt+K" } }) },
      account: null,
      state: { shortcuts: { quick: "Alt+K" } },
      after: { "vantle.ui": rec({ shortcuts: { quick: "Alt+K" } }) },
    },
    {
      name: "a per-account record present: it wins over stray keys in the shared record",
      initial: {
        "vantle.ui": rec({ boardKey: "stale", shortcuts: {} }),
        [`vantle.ui@${A}`]: rec({ boardKey: "mine", spaceUser: 1 }),
      },
      account: A,
      state: { boardKey: "mine", spaceUser: 1, shortcuts: {} },
      after: { "vantle.ui": rec({ shortcuts: {} }), [`vantle.ui@${A}`]: rec({ boardKey: "mine", spaceUser: 1 }) },
    },
    {
      name: "an unparsable shared record counts as absent",
      initial: { "vantle.ui": "{not json", [`vantle.ui@${A}`]: rec({ boardKey: "mine" }, 0) },
      account: A,
      state: { boardKey: "mine" },
      after: { "vantle.ui": "{not json", [`vantle.ui@${A}`]: rec({ boardKey: "mine" }) },
    },
    {
      name: "an unparsable per-account record counts as absent and is replaced by the moved keys",
      initial: { "vantle.ui": rec({ boardKey: "1:b" }), [`vantle.ui@${A}`]: '{"state": 5}' },
      account: A,
      state: { boardKey: "1:b", spaceUser: -1 },
      after: { "vantle.ui": rec({}), [`vantle.ui@${A}`]: rec({ boardKey: "1:b", spaceUser: -1 }) },
    },
    {
      name: "neither record present: no state",
      initial: {},
      account: A,
      state: null,
      after: {},
    },
  ])("$name", ({ initial, account, state, after }) => {
    const { storage, adapter } = setup(initial as Record<string, string>, account);
    const loaded = adapter.getItem("vantle.ui") as { state: unknown; version: number } | null;
    expect(loaded?.state ?? null).toEqual(state);
    expect(Object.fromEntries(storage.data)).toEqual(after);
  });

  it("keeps the shared record's version, else the per-account one's", () => {
    const { adapter } = setup({ "vantle.ui": rec({ shortcuts: {} }, 3), [`vantle.ui@${A}`]: rec({ boardKey: "x" }, 2) }, A);
    expect((adapter.getItem("vantle.ui") as { version: number }).version).toBe(3);
    const only = setup({ [`vantle.ui@${A}`]: rec({ boardKey: "x" }, 2) }, A);
    expect((only.adapter.getItem("vantle.ui") as { version: number }).version).toBe(2);
  });

  it.each([
    [
      "signed in: the whole record moves to the account and the shared one is deleted",
      A,
      { [`vantle.converted@${A}`]: rec({ done: [1, 2] }, 1) },
      { done: [1, 2] },
    ],
    ["signed out: the whole record is dropped", null, {}, null],
  ])("'all' keys, %s", (_name, account, after, state) => {
    const { storage, adapter } = setup({ "vantle.converted": rec({ done: [1, 2] }, 1) }, account, "all");
    expect((adapter.getItem("vantle.converted") as { state: unknown } | null)?.state ?? null).toEqual(state);
    expect(Object.fromEntries(storage.data)).toEqual(after);
  });
});

describe("per-account write", () => {
  it("splits the state between the shared record and the account's record", () => {
    const { storage, adapter } = setup({}, A);
    adapter.getItem("vantle.ui");
    adapter.setItem("vantle.ui", { state: { boardKey: "1:b", spaceUser: 1, shortcuts: { q: "" } }, version: 0 });
    expect(storage.data.get("vantle.ui")).toBe(rec({ shortcuts: { q: "" } }));
    expect(storage.data.get(`vantle.ui@${A}`)).toBe(rec({ boardKey: "1:b", spaceUser: 1 }));
  });

  it("goes to the account of the last read, even after the sign-in changed", () => {
    const { storage, who, adapter } = setup({ [`vantle.ui@${A}`]: rec({ boardKey: "a-board" }) }, A);
    adapter.getItem("vantle.ui");
    who.account = B;
    adapter.setItem("vantle.ui", { state: { boardKey: "still-a", shortcuts: {} }, version: 0 });
    expect(storage.data.get(`vantle.ui@${A}`)).toBe(rec({ boardKey: "still-a" }));
    expect(storage.data.has(`vantle.ui@${B}`)).toBe(false);
  });

  it("writes no per-account record when the last read was signed out", () => {
    const { storage, who, adapter } = setup({}, null);
    adapter.getItem("vantle.ui");
    who.account = A;
    adapter.setItem("vantle.ui", { state: { boardKey: "x", shortcuts: {} }, version: 0 });
    expect([...storage.data.keys()]).toEqual(["vantle.ui"]);
  });

  it("uses the current account for a record never read", () => {
    const { storage, adapter } = setup({}, B);
    adapter.setItem("vantle.ui", { state: { boardKey: "x" }, version: 0 });
    expect(storage.data.get(`vantle.ui@${B}`)).toBe(rec({ boardKey: "x" }));
  });

  it("writes nothing inside withoutWrites, however deeply nested", () => {
    const { storage, adapter } = setup({}, A);
    withoutWrites(() => {
      withoutWrites(() => adapter.setItem("vantle.ui", { state: { boardKey: "x" }, version: 0 }));
      adapter.setItem("vantle.ui", { state: { boardKey: "y" }, version: 0 });
    });
    expect(storage.data.size).toBe(0);
    adapter.setItem("vantle.ui", { state: { boardKey: "z" }, version: 0 });
    expect(storage.data.get(`vantle.ui@${A}`)).toBe(rec({ boardKey: "z" }));
  });

  it("removes the shared record and the noted account's record", () => {
    const { storage, who, adapter } = setup({ "vantle.ui": rec({}), [`vantle.ui@${A}`]: rec({}), [`vantle.ui@${B}`]: rec({}) }, A);
    adapter.getItem("vantle.ui");
    who.account = B;
    adapter.removeItem("vantle.ui");
    expect([...storage.data.keys()]).toEqual([`vantle.ui@${B}`]);
  });

  it("drops writes when local storage throws, and reads nothing", () => {
    forgetReadAccounts();
    const broken = () => {
      throw new Error("denied");
    };
    const adapter = PerAccountStorage(["boardKey"], undefined, {
      storage: () => ({ getItem: broken, setItem: broken, removeItem: broken }) as unknown as Storage,
      currentAccount: () => A,
    });
    expect(adapter.getItem("vantle.ui")).toBeNull();
    expect(() => adapter.setItem("vantle.ui", { state: { boardKey: "x" }, version: 0 })).not.toThrow();
  });
});
