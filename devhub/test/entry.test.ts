// What the quick box and the entry box need of the stand-in hub: search with its recent tasks,
// a typed task's dates, allotment and labels kept, tasks whose start has come, and breaks.
import { hubForFile } from "./helpers.ts";

const hub = await hubForFile();
let token: string;
beforeEach(async () => {
  token = (await hub.register()).token;
});

const api = (method: string, path: string, body?: unknown) => hub.call(method, `/api${path}`, { token, body });

async function datedBoard() {
  const connection = (await api("GET", "/connections")).body.data[0].id as string;
  const board = (await api("POST", `/connections/${connection}/boards`, { name: "Home" })).body.data;
  await hub.call("PATCH", `/__test/boards/${connection}/${encodeURIComponent(board.id)}`, { token, body: { dates: { start: true, due: true, time: true } } });
  return `/connections/${connection}/boards/${encodeURIComponent(board.id)}`;
}

describe("entry and quick box on the hub", () => {
  it("keeps a typed task's start with its time, its allotment and its label, and finds it by title", async () => {
    const B = await datedBoard();
    const made = await api("POST", `${B}/tasks`, {
      title: "Write report",
      column_id: "todo",
      start_at: "2026-12-17T14:00:00.000Z",
      start_has_time: true,
      allotted_minutes: 45,
      labels: ["home"],
    });
    expect(made.status).toBe(201);
    const stored = (await api("GET", `${B}/tasks/${made.body.data.id}`)).body.data;
    expect(stored).toMatchObject({ start_at: "2026-12-17T14:00:00.000Z", start_has_time: true, allotted_minutes: 45, labels: ["home"] });
    const found = (await api("GET", "/tasks/search?q=report&limit=6")).body.data;
    expect(found).toMatchObject([{ id: made.body.data.id, title: "Write report", board_name: "Home", allotted_minutes: 45, mode: null }]);
  });

  it("answers an empty search with the latest open tasks, done ones left out", async () => {
    const B = await datedBoard();
    const first = (await api("POST", `${B}/tasks`, { title: "First" })).body.data;
    await hub.call("PUT", "/__test/clock", { body: { advance_ms: 60_000 } });
    await api("POST", `${B}/tasks`, { title: "Second" });
    await hub.call("PUT", "/__test/clock", { body: { advance_ms: 60_000 } });
    await api("POST", `${B}/tasks`, { title: "Third" });
    await api("POST", `${B}/tasks/${first.id}/complete`);
    const recent = (await api("GET", "/tasks/search?q=&limit=6")).body.data.map((t: { title: string }) => t.title);
    expect(recent).toEqual(["Third", "Second"]);
  });

  it("lists tasks whose start falls in the span, timed ones only", async () => {
    const B = await datedBoard();
    await api("POST", `${B}/tasks`, { title: "Timed", start_at: "2026-12-16T09:00:00.000Z", start_has_time: true });
    await api("POST", `${B}/tasks`, { title: "Day only", start_at: "2026-12-16T00:00:00.000Z", start_has_time: false });
    await api("POST", `${B}/tasks`, { title: "Later", start_at: "2026-12-16T18:00:00.000Z", start_has_time: true });
    const from = "2026-12-15T22:00:00.000Z";
    const to = "2026-12-16T10:01:00.000Z";
    const due = (await api("GET", `/tasks/starting?from=${from}&to=${to}`)).body.data;
    expect(due.map((t: { title: string }) => t.title)).toEqual(["Timed"]);
    expect((await api("GET", "/tasks/starting?from=x&to=y")).status).toBe(422);
  });

  it("names the boards it read, says when the limit cut the answer, and leaves done cards out", async () => {
    const B = await datedBoard();
    const [, , connection, , board] = B.split("/");
    const starts = ["09:00", "10:00", "11:00"].map((t) => `2026-12-16T${t}:00.000Z`);
    const made = [];
    for (const [i, start_at] of starts.entries()) made.push((await api("POST", `${B}/tasks`, { title: `T${i}`, start_at, start_has_time: true })).body.data);
    const span = "from=2026-12-16T00:00:00.000Z&to=2026-12-17T00:00:00.000Z";
    const whole = (await api("GET", `/tasks/starting?${span}&limit=3`)).body;
    expect(whole.data.map((t: { title: string }) => t.title)).toEqual(["T0", "T1", "T2"]);
    expect(whole.boards).toContain(`${connection}:${decodeURIComponent(board)}`);
    expect(whole.complete).toBe(true);
    const cut = (await api("GET", `/tasks/starting?${span}&limit=2`)).body;
    expect([cut.data.length, cut.complete]).toEqual([2, false]);
    await api("POST", `${B}/tasks/${made[0].id}/complete`);
    const afterDone = (await api("GET", `/tasks/starting?${span}&limit=2`)).body;
    expect(afterDone.data.map((t: { title: string }) => t.title)).toEqual(["T1", "T2"]);
    expect(afterDone.complete).toBe(true);
  });

  it("refuses a start time on a board that keeps no times", async () => {
    const connection = (await api("GET", "/connections")).body.data[0].id as string;
    const board = (await api("POST", `/connections/${connection}/boards`, { name: "Plain" })).body.data;
    const B = `/connections/${connection}/boards/${encodeURIComponent(board.id)}`;
    const refused = await api("POST", `${B}/tasks`, { title: "X", start_at: "2026-12-17T14:00:00.000Z", start_has_time: true });
    expect(refused.status).toBe(422);
  });
});

describe("breaks and travel from the quick box", () => {
  const T0 = Date.UTC(2026, 11, 16, 14, 0);
  const minute = 60_000;

  it.each<[string, Record<string, unknown>, number, number | null]>([
    ["45 minutes", { minutes: 45 }, 201, 45],
    ["480 minutes", { minutes: 480 }, 201, 480],
    ["481 minutes", { minutes: 481 }, 422, null],
    ["no minutes", { minutes: 0 }, 422, null],
    ["a fraction", { minutes: 2.5 }, 422, null],
    ["until 7 hours on", { until: T0 + 420 * minute }, 201, 420],
    ["until 9 hours on", { until: T0 + 540 * minute }, 422, null],
    ["until a minute on", { until: T0 + minute }, 422, null],
    ["nothing", {}, 422, null],
  ])("takes a break of %s", async (_name, body, status, minutes) => {
    await hub.call("PUT", "/__test/clock", { body: { now: T0 } });
    const answer = await hub.call("POST", "/api/break", { token, body });
    expect(answer.status).toBe(status);
    if (minutes !== null) expect(answer.body.data.minutes).toBe(minutes);
    else expect(answer.body.errors).toBeDefined();
  });

  it("keeps a travel start apart as an open timer of kind travel", async () => {
    const B = await datedBoard();
    const t = (await api("POST", `${B}/tasks`, { title: "Fit the units" })).body.data;
    const started = await api("POST", "/sessions", {
      connection_id: t.connection_id,
      board_id: t.board_id,
      task_id: t.id,
      task_title: t.title,
      mode: "open",
      kind: "travel",
      at: Date.now(),
    });
    expect(started.status).toBe(201);
    expect(started.body.data).toMatchObject({ mode: "open", kind: "travel", task_id: t.id });
  });
});
