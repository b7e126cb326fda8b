// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { withoutWrites } from "../stores/perAccountStorage.ts";
import { uiDefaults, useUiStore } from "../stores/uiStore.ts";
import { handleGlobalKey, registerShortcutHandler, type ShortcutContext } from "./keys.ts";
import { shortcutList } from "./model/combos.ts";

const calls: string[] = [];
let removals: (() => void)[] = [];

beforeEach(() => {
  withoutWrites(() => useUiStore.setState(uiDefaults()));
  calls.length = 0;
  const record = (id: string) => (c: ShortcutContext) => {
    calls.push(`${id}${c.dialogOpen ? " dialog" : ""}${c.otherDialogOpen ? " other" : ""}`);
    c.claim();
  };
  removals = shortcutList(false)
    .filter((a) => a.scope === "app" && !a.id.startsWith("go."))
    .map((a) => registerShortcutHandler(a.id, record(a.id)));
});
afterEach(() => {
  removals.forEach((r) => r());
  document.body.innerHTML = "";
});

type Place = "nothing open" | "task detail" | "another dialog" | "confirmation" | "text field";

function setUp(place: Place): HTMLElement {
  if (place === "task detail") document.body.innerHTML = '<div role="dialog" aria-label="Task detail"><button id="t">x</button></div>';
  if (place === "another dialog") document.body.innerHTML = '<div role="dialog" aria-labelledby="h"><h2 id="h">Switch task</h2><button id="t">x</button></div>';
  if (place === "text field") document.body.innerHTML = '<input id="t" />';
  if (place === "confirmation") useUiStore.setState({ confirm: { title: "Sure?" } as never });
  return document.getElementById("t") ?? document.body;
}

const keyOf: Record<string, [string, string, Partial<KeyboardEventInit>]> = {
  toggle: [" ", "Space", {}],
  interrupt: ["i", "KeyI", {}],
  stop: ["s", "KeyS", {}],
  quickBox: ["k", "KeyK", { ctrlKey: true }],
  taskTray: ["`", "Backquote", { ctrlKey: true }],
  openProvider: ["o", "KeyO", {}],
  goToCard: ["b", "KeyB", {}],
  switchTask: ["w", "KeyW", {}],
  queueNext: ["n", "KeyN", {}],
  openQueue: ["q", "KeyQ", {}],
  completeTask: ["c", "KeyC", {}],
  miniTimer: ["M", "KeyM", { ctrlKey: true, shiftKey: true }],
  "go.ledger": ["4", "Digit4", { ctrlKey: true }],
};

function press(target: HTMLElement, id: string, extra: Partial<KeyboardEventInit> = {}): KeyboardEvent {
  const [key, code, mods] = keyOf[id]!;
  const event = new KeyboardEvent("keydown", { key, code, bubbles: true, cancelable: true, ...mods, ...extra });
  target.addEventListener("keydown", (e) => handleGlobalKey(e as KeyboardEvent, false), { once: true });
  target.dispatchEvent(event);
  return event;
}

// What reaches the action's handler, per place; "" is nothing at all.
const table: [string, Record<Place, string>][] = [
  ["toggle", { "nothing open": "toggle", "task detail": "toggle dialog", "another dialog": "toggle dialog other", confirmation: "", "text field": "" }],
  [
    "interrupt",
    { "nothing open": "interrupt", "task detail": "interrupt dialog", "another dialog": "interrupt dialog other", confirmation: "", "text field": "" },
  ],
  ["stop", { "nothing open": "stop", "task detail": "stop dialog", "another dialog": "stop dialog other", confirmation: "", "text field": "" }],
  [
    "taskTray",
    { "nothing open": "taskTray", "task detail": "taskTray dialog", "another dialog": "taskTray dialog other", confirmation: "", "text field": "taskTray" },
  ],
  ["quickBox", { "nothing open": "quickBox", "task detail": "quickBox dialog", "another dialog": "", confirmation: "", "text field": "quickBox" }],
  ...["openProvider", "goToCard", "switchTask", "queueNext", "completeTask"].map((id): [string, Record<Place, string>] => [
    id,
    { "nothing open": id, "task detail": `${id} dialog`, "another dialog": "", confirmation: "", "text field": "" },
  ]),
  [
    "openQueue",
    { "nothing open": "openQueue", "task detail": "openQueue dialog", "another dialog": "openQueue dialog other", confirmation: "", "text field": "" },
  ],
  // Another window: it opens over any dialog and from a field, but not while a confirmation asks.
  [
    "miniTimer",
    { "nothing open": "miniTimer", "task detail": "miniTimer dialog", "another dialog": "miniTimer dialog other", confirmation: "", "text field": "miniTimer" },
  ],
];
const places: Place[] = ["nothing open", "task detail", "another dialog", "confirmation", "text field"];

describe("useGlobalKeys", () => {
  it.each(table.flatMap(([id, row]) => places.map((place) => [id, place, row[place]] as const)))("%s with %s", (id, place, reached) => {
    const event = press(setUp(place), id);
    expect(calls.join()).toBe(reached);
    expect(event.defaultPrevented).toBe(reached !== "");
  });

  it.each(places)("goes to a route with %s, except while a confirmation is open", (place) => {
    useUiStore.setState({ route: "focus" });
    const event = press(setUp(place), "go.ledger");
    expect(useUiStore.getState().route).toBe("ledger");
    expect(event.defaultPrevented).toBe(true);
  });

  it("ignores auto-repeated key-downs: a held Space flips the timer once", () => {
    const target = setUp("nothing open");
    press(target, "toggle");
    press(target, "toggle", { repeat: true });
    press(target, "toggle", { repeat: true });
    expect(calls).toEqual(["toggle"]);
  });

  it("follows changed and cleared combinations", () => {
    useUiStore.setState({ shortcuts: { stop: "", interrupt: "S" } });
    press(setUp("nothing open"), "stop");
    expect(calls).toEqual(["interrupt"]);
    calls.length = 0;
    press(document.body, "interrupt");
    expect(calls).toEqual([]);
  });

  it("leaves a key no action has, or a modifier alone, to the page", () => {
    const event = new KeyboardEvent("keydown", { key: "x", code: "KeyX", bubbles: true, cancelable: true });
    handleGlobalKey(event, false);
    const shift = new KeyboardEvent("keydown", { key: "Shift", code: "ShiftLeft", shiftKey: true, cancelable: true });
    handleGlobalKey(shift, false);
    expect([calls, event.defaultPrevented, shift.defaultPrevented]).toEqual([[], false, false]);
  });

  it("treats an editable element like a field for bare keys", () => {
    document.body.innerHTML = '<div contenteditable="true"><span id="t">x</span></div>';
    press(document.getElementById("t")!, "stop");
    expect(calls).toEqual([]);
  });
});
