import { describe, expect, it } from "vitest";
import {
  answerPrompt,
  dueList,
  emptyPromptStore,
  promptKey,
  promptNotice,
  readPromptStore,
  snoozePrompt,
  withKeys,
  writePromptStore,
  type PromptStore,
} from "./prompts.ts";

const ZONE = "Europe/London";
const at = (h: number, mi = 0) => Date.UTC(2026, 11, 16, h, mi);
const task = (id: string, start: string | null) => ({ id, connection_id: 1, board_id: "b", title: `Task ${id}`, start_at: start, board_name: "Work" });
const iso = (ms: number) => new Date(ms).toISOString();

describe("start prompts", () => {
  it("lists due tasks newest first by when they came, then by start", () => {
    const tasks = [
      task("a", iso(at(9))),
      task("b", iso(at(9, 30))),
      task("c", iso(at(10, 30))),
      task("d", "not a time"),
      task("e", null),
      task("f", iso(at(8))),
    ];
    const store: PromptStore = { ...emptyPromptStore(), snoozed: { [promptKey(tasks[5])]: at(9, 45) } };
    expect(dueList(tasks, store, at(10)).map((e) => [e.task.id, e.came])).toEqual([
      ["f", at(9, 45)],
      ["b", at(9, 30)],
      ["a", at(9)],
    ]);
  });

  it("leaves out answered tasks and tasks snoozed past now", () => {
    const tasks = [task("a", iso(at(9))), task("b", iso(at(9)))];
    const store = { ...emptyPromptStore(), answered: [promptKey(tasks[0])], snoozed: { [promptKey(tasks[1])]: at(10, 5) } };
    expect(dueList(tasks, store, at(10))).toEqual([]);
  });

  it("snoozed at 10:00, comes back at 10:10 and says it is due now", () => {
    const t = task("a", iso(at(9)));
    const key = promptKey(t);
    let store: PromptStore = { ...emptyPromptStore(), notified: [key] };
    expect(promptNotice(dueList([t], store, at(10))[0], store, at(10), ZONE).title).toBe("Was due to start at 09:00");
    store = snoozePrompt(store, key, at(10));
    expect(store.notified).toEqual([]);
    expect(dueList([t], store, at(10, 9))).toEqual([]);
    const back = dueList([t], store, at(10, 10));
    expect(back.map((e) => e.came)).toEqual([at(10, 10)]);
    expect(promptNotice(back[0], store, at(10, 10), ZONE)).toEqual({ title: "Due to start now", body: "“Task a” · Work" });
  });

  it("says due now within five minutes of the start", () => {
    const t = task("a", iso(at(9, 56)));
    const store = emptyPromptStore();
    expect(promptNotice(dueList([t], store, at(10))[0], store, at(10), ZONE).title).toBe("Due to start now");
  });

  it("answering removes the snooze and keeps the key", () => {
    const store = answerPrompt({ ...emptyPromptStore(), snoozed: { k: 5 } }, "k");
    expect(store).toEqual({ enabled: false, answered: ["k"], notified: [], snoozed: {} });
  });

  it("keeps the last 300 keys of each list", () => {
    let list: string[] = [];
    for (let i = 0; i < 310; i += 1) list = withKeys(list, [`k${i}`]);
    expect(list.length).toBe(300);
    expect(list[0]).toBe("k10");
    expect(list[299]).toBe("k309");
    const many = Array.from({ length: 400 }, (_, i) => `a${i}`);
    expect(readPromptStore(JSON.stringify({ state: { enabled: true, answered: many } })).answered.length).toBe(300);
  });

  it.each<[string | null, boolean]>([
    [null, false],
    ["not json", false],
    ["[1,2]", false],
    ["null", false],
    [JSON.stringify({ state: { enabled: "yes" } }), false],
    [JSON.stringify({ state: { enabled: true, answered: [1, "x"], snoozed: { a: "soon", b: 5 } } }), true],
  ])("reads %j", (raw, enabled) => {
    const store = readPromptStore(raw);
    expect(store.enabled).toBe(enabled);
    if (enabled) expect(store).toEqual({ enabled: true, answered: ["x"], notified: [], snoozed: { b: 5 } });
  });

  it("writes what it reads", () => {
    const store = { enabled: true, answered: ["a"], notified: ["b"], snoozed: { c: 1 } };
    expect(readPromptStore(writePromptStore(store))).toEqual(store);
  });
});
