import { describe, expect, it } from "vitest";
import type { Session } from "../../core/hub/records.ts";
import { entryChanges, entryForm, type EntryForm } from "./entry.ts";

const zone = "Europe/London";
const T = Date.UTC(2025, 6, 1, 8, 0, 30); // 09:00:30 in London (BST)
const session: Session = {
  id: 5,
  connection_id: "1",
  board_id: "b",
  board_name: "Board",
  task_id: "t",
  task_title: "Write",
  description: null,
  mode: "open",
  work_minutes: 25,
  rhythm: null,
  run_id: null,
  events: [],
  status: "tracked",
  private: false,
  started_at: T,
  ended_at: T + 3_600_000,
};
const rhythm = { work_minutes: 25, short_break_minutes: 5, long_break_minutes: 15, long_break_every: 4, flow_break_ratio: 5, changeover: "auto" as const };
const card = { connection_id: "2", board_id: "c", board_name: "Client", task_id: "x", task_title: "Other" };

describe("entryForm", () => {
  it("starts from the session in the zone, to the minute", () => {
    expect(entryForm(session, zone)).toEqual({ note: "Write", started: "2025-07-01T09:00", ended: "2025-07-01T10:00", card: null });
    expect(entryForm({ ...session, ended_at: null, description: "Draft" }, "UTC")).toMatchObject({ note: "Draft", ended: "2025-07-01T08:00" });
  });
});

describe("entryChanges", () => {
  const form = (over: Partial<EntryForm> = {}, s: Session = session): EntryForm => ({ ...entryForm(s, zone), ...over });
  it.each<[string, Session, Partial<EntryForm>, unknown]>([
    ["unchanged fields send nothing (seconds are not a change)", session, {}, { changes: null }],
    ["a blank note sends nothing", session, { note: "   " }, { changes: null }],
    ["the note", session, { note: "  Drafted intro " }, { changes: { description: "Drafted intro" }, old: { description: null } }],
    [
      "only the note of a pomodoro run's entry, whatever the times say",
      { ...session, rhythm, description: "Old" },
      { note: "New", started: "2020-01-01T00:00" },
      { changes: { description: "New" }, old: { description: "Old" } },
    ],
    ["an end before the start", session, { ended: "2025-07-01T08:59" }, { error: "The end has to come after the start." }],
    ["an end at the start", session, { ended: "2025-07-01T09:00" }, { error: "The end has to come after the start." }],
    ["an unreadable time", session, { started: "2025-07-01" }, { error: "Pick a start and an end, to the minute." }],
    [
      "a new end, in the zone",
      session,
      { ended: "2025-07-01T10:30" },
      { changes: { ended_at: Date.UTC(2025, 6, 1, 9, 30) }, old: { ended_at: T + 3_600_000 } },
    ],
    ["a new start", session, { started: "2025-07-01T08:45" }, { changes: { started_at: Date.UTC(2025, 6, 1, 7, 45) }, old: { started_at: T } }],
    [
      "a card",
      session,
      { card },
      { changes: { task: card }, old: { task: { connection_id: "1", board_id: "b", board_name: "Board", task_id: "t", task_title: "Write" } } },
    ],
    ["a note over 255 characters", session, { note: "x".repeat(256) }, { error: "A note is at most 255 characters." }],
  ])("%s", (_name, s, over, expected) => {
    expect(entryChanges(s, form(over, s), zone)).toEqual(expected);
  });
});
