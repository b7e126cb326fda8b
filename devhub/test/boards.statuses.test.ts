// A native board's statuses, label colours, start column and task time on the stand-in hub over
// HTTP: who may change what, where the cards of removed statuses go, and the refusals.
import { hubForFile } from "./helpers.ts";

const hub = await hubForFile();
let token: string;
beforeEach(async () => {
  token = (await hub.register()).token;
});

const as = (who: string) => (method: string, path: string, body?: unknown) => hub.call(method, `/api${path}`, { token: who, body });
const api = (method: string, path: string, body?: unknown) => as(token)(method, path, body);

/** A board with one card in each default status. */
async function boardWithCards() {
  const connection = (await api("GET", "/connections")).body.data[0].id as string;
  const board = (await api("POST", `/connections/${connection}/boards`, { name: "Jobs / Kitchen" })).body.data;
  const B = `/connections/${connection}/boards/${encodeURIComponent(board.id)}`;
  const card: Record<string, string> = {};
  for (const column of ["todo", "doing", "done"]) card[column] = (await api("POST", `${B}/tasks`, { title: `In ${column}`, column_id: column })).body.data.id;
  return { connection, board, B, card };
}

/** The board as the boards list shows it (a new account also lists its own first board). */
type Listed = { id: string; columns: { id: string }[]; statuses_editable: boolean; start_column: string | null };
const listed = (boards: Listed[], board: { id: string }): Listed => boards.find((b) => b.id === board.id)!;

const S = (name: string, kind: string, id?: string, color?: string | null) => ({
  ...(id ? { id } : {}),
  name,
  kind,
  ...(color !== undefined ? { color } : {}),
});
const standard = [S("To do", "todo", "todo"), S("Doing", "doing", "doing"), S("Done", "done", "done")];

describe("saving statuses", () => {
  type Row = [string, object[], Record<string, string> | undefined, [string, string][], Record<string, string>];
  it.each<Row>([
    [
      "renames, recolours and reorders, keeping ids and cards",
      [S("Done", "done", "done"), S("Later", "todo", "todo", "#8b5cf6"), S("Now", "doing", "doing")],
      undefined,
      [
        ["done", "Done"],
        ["todo", "Later"],
        ["doing", "Now"],
      ],
      { todo: "todo", doing: "doing", done: "done" },
    ],
    [
      "changes a kind",
      [S("To do", "todo", "todo"), S("Doing", "done", "doing"), S("Review", "doing"), S("Done", "done", "done")],
      undefined,
      [
        ["todo", "To do"],
        ["doing", "Doing"],
        ["s1", "Review"],
        ["done", "Done"],
      ],
      { todo: "todo", doing: "doing", done: "done" },
    ],
    [
      "moves cards of a removed status to a kept one by id",
      [S("To do", "todo", "todo"), S("Review", "doing"), S("Done", "done", "done")],
      { doing: "done" },
      [
        ["todo", "To do"],
        ["s1", "Review"],
        ["done", "Done"],
      ],
      { todo: "todo", doing: "done", done: "done" },
    ],
    [
      "moves cards into the first new status of a kind",
      [S("To do", "todo", "todo"), S("Review", "doing"), S("Check", "doing"), S("Done", "done", "done")],
      { doing: "doing" },
      [
        ["todo", "To do"],
        ["s1", "Review"],
        ["s2", "Check"],
        ["done", "Done"],
      ],
      { todo: "todo", doing: "s1", done: "done" },
    ],
    [
      "reads a kind word as the kept status of that id first",
      [S("Waiting", "doing", "todo"), S("Inbox", "todo"), S("Done", "done", "done")],
      { doing: "todo" },
      [
        ["todo", "Waiting"],
        ["s1", "Inbox"],
        ["done", "Done"],
      ],
      { todo: "todo", doing: "todo", done: "done" },
    ],
  ])("%s", async (_name, statuses, moves, columns, cards) => {
    const { B, card, board } = await boardWithCards();
    const answer = await api("PUT", `${B}/statuses`, { statuses, ...(moves ? { moves } : {}) });
    expect(answer.status).toBe(200);
    expect(answer.body.data.map((c: { id: string; name: string }) => [c.id, c.name])).toEqual(columns);
    const list = (await api("GET", `${B}/tasks`)).body.data as { id: string; column_id: string }[];
    for (const [from, to] of Object.entries(cards)) expect(list.find((t) => t.id === card[from])!.column_id).toBe(to);
    const boards = (await api("GET", "/boards")).body.data;
    expect(listed(boards, board).columns.map((c) => c.id)).toEqual(columns.map(([id]) => id));
  });

  it("keeps a colour and an other status's kind as sent", async () => {
    const { B } = await boardWithCards();
    const answer = await api("PUT", `${B}/statuses`, {
      statuses: [S("To do", "todo", "todo", "#ef4444"), S("Doing", "doing", "doing"), S("Done", "done", "done")],
    });
    expect(answer.body.data[0]).toEqual({ id: "todo", name: "To do", kind: "todo", color: "#ef4444" });
  });

  type Refusal = [string, unknown, unknown];
  it.each<Refusal>([
    ["a removed status with cards and no move", [S("To do", "todo", "todo"), S("Now", "doing"), S("Done", "done", "done")], undefined],
    ["a move to a status that is not there", [S("To do", "todo", "todo"), S("Now", "doing"), S("Done", "done", "done")], { doing: "gone" }],
    ["a move to a kind no new status has", [S("To do", "todo", "todo"), S("Now", "doing"), S("Done", "done", "done")], { doing: "done-ish" }],
    ["no done status", [S("To do", "todo", "todo"), S("Doing", "doing", "doing")], { done: "todo" }],
    ["two statuses with one name", [...standard, S("doing ", "doing")], undefined],
    ["more than 20 statuses", [...standard, ...Array.from({ length: 18 }, (_, i) => S(`S${i}`, "doing"))], undefined],
    ["a blank name", [...standard, S("  ", "doing")], undefined],
    ["a name over 40 characters", [...standard, S("x".repeat(41), "doing")], undefined],
    ["an unknown kind", [...standard, S("Odd", "waiting")], undefined],
    ["a bad colour", [S("To do", "todo", "todo", "red"), S("Doing", "doing", "doing"), S("Done", "done", "done")], undefined],
    ["moves that are not a map", standard, ["todo"]],
    ["no statuses", [], undefined],
  ])("refuses %s with 422 and changes nothing", async (_name, statuses, moves) => {
    const { B, card, board } = await boardWithCards();
    const answer = await api("PUT", `${B}/statuses`, { statuses, ...(moves !== undefined ? { moves } : {}) });
    expect(answer.status).toBe(422);
    expect(answer.body).toMatchObject({ message: expect.any(String), errors: expect.any(Object) });
    expect(listed((await api("GET", "/boards")).body.data, board).columns).toEqual(board.columns);
    const list = (await api("GET", `${B}/tasks`)).body.data as { id: string; column_id: string }[];
    expect(list.find((t) => t.id === card.doing)!.column_id).toBe("doing");
  });
});

describe("who may change a board's statuses", () => {
  async function sharedInto(role: "member" | "manager") {
    const made = await boardWithCards();
    const space = (await api("POST", "/workspaces", { name: "Studio" })).body.data;
    expect((await api("PUT", `${made.B}/share`, { workspace_id: space.id })).status).toBe(200);
    const other = await hub.register("bo@example.com");
    const code = (await api("GET", `/workspaces/${space.id}`)).body.data.join_code as string;
    expect((await hub.call("POST", "/api/workspaces/join", { token: other.token, body: { code } })).status).toBeLessThan(300);
    if (role === "manager") {
      expect((await api("PATCH", `/workspaces/${space.id}/members/${other.user.id}`, { role: "manager" })).status).toBeLessThan(300);
    }
    return { ...made, other: as(other.token) };
  }

  it.each([
    ["a member", "member", false, 403],
    ["a manager", "manager", true, 200],
  ] as const)("%s of the space it is shared into", async (_name, role, editable, status) => {
    const { B, other, board } = await sharedInto(role);
    const seen = (await other("GET", "/boards")).body.data.find((b: { name: string }) => b.name === "Jobs / Kitchen");
    expect(seen.statuses_editable).toBe(editable);
    expect(
      (await other("PUT", `${B}/statuses`, { statuses: [S("Later", "todo", "todo"), S("Doing", "doing", "doing"), S("Done", "done", "done")] })).status,
    ).toBe(status);
    expect((await other("PUT", `${B}/labels`, { name: "ops", color: "#ef4444" })).status).toBe(status);
    expect(listed((await api("GET", "/boards")).body.data, board).statuses_editable).toBe(true);
  });

  it("keeps each user's start column to themselves, open to anyone who sees the board", async () => {
    const { B, other, board } = await sharedInto("member");
    expect((await other("PUT", `${B}/start`, { start_column: "none" })).status).toBe(200);
    expect((await api("PUT", `${B}/start`, { start_column: "doing" })).status).toBe(200);
    const mine = listed((await api("GET", "/boards")).body.data, board);
    const theirs = (await other("GET", "/boards")).body.data.find((b: { name: string }) => b.name === "Jobs / Kitchen");
    expect([mine.start_column, theirs.start_column]).toEqual(["doing", "none"]);
    for (const bad of ["todo", "done", "gone", 7]) expect((await api("PUT", `${B}/start`, { start_column: bad })).status).toBe(422);
    const stranger = as((await hub.register("cy@example.com")).token);
    expect((await stranger("PUT", `${B}/start`, { start_column: "none" })).status).toBe(404);
  });
});

describe("task time", () => {
  const T0 = Date.UTC(2026, 2, 2, 9, 0, 0);
  it("adds up the stopped sessions of a task and the tasks named beside it", async () => {
    const { B, card, connection, board } = await boardWithCards();
    const run = async (taskId: string, at: number, minutes: number) => {
      const started = (
        await hub.call("POST", "/api/sessions", {
          token,
          body: { connection_id: Number(connection), board_id: board.id, board_name: board.name, task_id: taskId, task_title: "x", mode: "open", at },
        })
      ).body.data;
      await hub.call("POST", `/api/sessions/${started.id}/events`, { token, body: { type: "stop", at: at + minutes * 60_000 } });
    };
    await run(card.todo!, T0, 10);
    await run(card.doing!, T0 + 3_600_000, 5);
    const alone = (await api("GET", `${B}/tasks/${card.todo}/time`)).body.data;
    expect(alone).toMatchObject({ total_seconds: 600, last_worked_at: new Date(T0 + 600_000).toISOString() });
    expect(alone.sessions).toHaveLength(1);
    expect(alone.sessions[0]).toMatchObject({ task_id: card.todo, user_name: "Ada" });
    const both = (await api("GET", `${B}/tasks/${card.todo}/time?also[]=${card.doing}`)).body.data;
    expect(both.total_seconds).toBe(900);
    expect(both.sessions.map((s: { task_id: string }) => s.task_id)).toEqual([card.doing, card.todo]);
    const none = (await api("GET", `${B}/tasks/${card.done}/time`)).body.data;
    expect(none).toEqual({ total_seconds: 0, last_worked_at: null, sessions: [] });
    expect((await api("GET", `${B}/tasks/nope/time`)).status).toBe(404);
  });
});

describe("placing a card", () => {
  it.each([
    ["a card of another board", "other"],
    ["a card that is not there", "nope"],
    ["itself", "self"],
    ["a number", 7],
  ])("refuses to go after %s with 422 and keeps the task as it was", async (_name, after) => {
    const { B, card, connection } = await boardWithCards();
    const other = (await api("POST", `/connections/${connection}/boards`, { name: "Other" })).body.data;
    const foreign = (await api("POST", `/connections/${connection}/boards/${other.id}/tasks`, { title: "Elsewhere" })).body.data.id;
    const target = after === "other" ? foreign : after === "self" ? card.todo : after;
    const answer = await api("PATCH", `${B}/tasks/${card.todo}`, { column_id: "doing", title: "Moved?", after_task_id: target });
    expect(answer.status).toBe(422);
    expect(answer.body.errors).toHaveProperty("after_task_id");
    expect((await api("GET", `${B}/tasks/${card.todo}`)).body.data).toMatchObject({ column_id: "todo", title: "In todo" });
  });
});
