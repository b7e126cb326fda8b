// The Ledger's hub side over real HTTP: day rollups in a time zone, whole lists of waiting time,
// seeded sessions, editing an entry's note, times and card, and the refusals of bad input.
import { hubForFile } from "./helpers.ts";

const hub = await hubForFile();
let token: string;
let native: string;
let linked: string;
let plain: string;
let linkedTask: string;
let plainTask: string;
let clientName: string;

const call = (method: string, path: string, body?: unknown) => hub.call(method, path, { token, body });
const minute = 60_000;
const at = (iso: string) => Date.parse(iso);

async function seed(sessions: Record<string, unknown>[]): Promise<number[]> {
  const answer = await call("POST", "/__test/sessions", { sessions });
  expect(answer.status).toBe(201);
  return answer.body.data.ids;
}

beforeEach(async () => {
  ({ token } = await hub.register());
  native = (await call("GET", "/api/connections")).body.data[0].id;
  const billing = (await call("POST", "/__test/billing/connections", { provider: "stripe", name: "Stripe" })).body.data;
  clientName = billing.clients[0].name;
  const board = async (name: string) => (await call("POST", `/api/connections/${native}/boards`, { name })).body.data.id as string;
  linked = await board("Acme site");
  plain = await board("Own time");
  await call("PUT", `/api/connections/${native}/boards/${linked}/link`, {
    billing_connection_id: billing.id,
    client_id: billing.clients[0].id,
    hourly_rate: 90,
    currency: "EUR",
  });
  const task = async (b: string, title: string) => (await call("POST", `/api/connections/${native}/boards/${b}/tasks`, { title })).body.data.id as string;
  linkedTask = await task(linked, "Homepage");
  plainTask = await task(plain, "Reading");
});

const onPlain = (extra: Record<string, unknown>) => ({
  connection_id: native,
  board_id: plain,
  board_name: "Own time",
  task_id: plainTask,
  task_title: "Reading",
  ...extra,
});

describe("day rollups", () => {
  it("buckets by the zoned date of the start across a change of clocks, with worked time and boards", async () => {
    await seed([
      // 30 March 2025: London moves from GMT to BST at 01:00 UTC.
      onPlain({ started_at: at("2025-03-29T23:30:00Z"), focus_seconds: 600, overtime_seconds: 60 }),
      onPlain({ started_at: at("2025-03-30T00:30:00Z"), focus_seconds: 1200 }),
      onPlain({ started_at: at("2025-03-30T23:30:00Z"), focus_seconds: 300 }),
      { ...onPlain({ started_at: at("2025-03-30T10:00:00Z"), focus_seconds: 900 }), board_id: linked, status: "tracked" },
      onPlain({ started_at: at("2025-03-30T12:00:00Z"), focus_seconds: 100, status: "unbilled" }),
      onPlain({ started_at: at("2025-03-30T13:00:00Z"), focus_seconds: 100, status: "discarded" }),
    ]);
    const london = await call("GET", "/api/me/time?grain=day&tz=Europe%2FLondon&status[]=tracked&by=board");
    expect(london.status).toBe(200);
    expect(london.body.data.buckets).toEqual([
      { key: "2025-03-31", worked_seconds: 300, entries: 1, boards: [{ connection_id: String(native), board_id: plain }] },
      {
        key: "2025-03-30",
        worked_seconds: 2100,
        entries: 2,
        boards: [
          { connection_id: String(native), board_id: linked },
          { connection_id: String(native), board_id: plain },
        ],
      },
      { key: "2025-03-29", worked_seconds: 660, entries: 1, boards: [{ connection_id: String(native), board_id: plain }] },
    ]);
    const tokyo = await call("GET", "/api/me/time?grain=day&tz=Asia%2FTokyo&status[]=tracked");
    expect(tokyo.body.data.buckets.map((b: { key: string; entries: number }) => [b.key, b.entries])).toEqual([
      ["2025-03-31", 1],
      ["2025-03-30", 3],
    ]);
    expect(tokyo.body.data.buckets[0].boards).toBeUndefined();
    const unbilled = await call("GET", "/api/me/time?grain=day&tz=UTC&status[]=unbilled");
    expect(unbilled.body.data.buckets).toEqual([{ key: "2025-03-30", worked_seconds: 100, entries: 1 }]);
  });

  it("keeps one user's time from another's", async () => {
    await seed([onPlain({ started_at: at("2025-05-01T09:00:00Z"), focus_seconds: 60 })]);
    const other = await hub.register("bo@example.com");
    const answer = await hub.call("GET", "/api/me/time?grain=day&tz=UTC&status[]=tracked", { token: other.token });
    expect(answer.body.data.buckets).toEqual([]);
  });

  it.each([
    ["an unknown zone", "grain=day&tz=Mars%2FOlympus&status[]=tracked", "tz"],
    ["a grain other than day", "grain=week&tz=UTC&status[]=tracked", "grain"],
    ["an unknown status", "grain=day&tz=UTC&status[]=lost", "status"],
  ])("refuses %s with 422 on its field", async (_name, query, field) => {
    const answer = await call("GET", `/api/me/time?${query}`);
    expect(answer.status).toBe(422);
    expect(Object.keys(answer.body.errors)).toEqual([field]);
  });
});

describe("session lists", () => {
  it("answers unbilled and tracked lists whole, and the billed history as its newest 1,000", async () => {
    const base = at("2025-01-01T09:00:00Z");
    const many = (status: string, n: number) => Array.from({ length: n }, (_, i) => onPlain({ status, started_at: base + i * minute, focus_seconds: 120 }));
    await seed([...many("unbilled", 1100), ...many("billed", 1050)]);
    const unbilled = await call("GET", "/api/sessions?status=unbilled");
    expect(unbilled.body.data).toHaveLength(1100);
    expect(unbilled.body.data[0].started_at).toBe(base + 1099 * minute);
    const billed = await call("GET", "/api/sessions?status=billed");
    expect(billed.body.data).toHaveLength(1000);
  });

  it.each([
    ["an unknown zone", "status=tracked&from=2025-01-01&to=2025-01-01&tz=Nowhere", "tz"],
    ["a malformed start date", "status=tracked&from=2025-13-01&to=2025-01-01&tz=UTC", "from"],
    ["a malformed end date", "status=tracked&from=2025-01-01&to=01/02/2025&tz=UTC", "to"],
    ["an unknown status", "status=lost", "status"],
  ])("refuses %s with 422 on its field", async (_name, query, field) => {
    const answer = await call("GET", `/api/sessions?${query}`);
    expect(answer.status).toBe(422);
    expect(Object.keys(answer.body.errors)).toEqual([field]);
  });

  it("reads one zoned day of tracked entries", async () => {
    await seed([
      onPlain({ started_at: at("2025-06-01T22:30:00Z"), focus_seconds: 60 }), // 2 June in Berlin
      onPlain({ started_at: at("2025-06-01T21:30:00Z"), focus_seconds: 60 }), // 1 June in Berlin
    ]);
    const day = await call("GET", "/api/sessions?status=tracked&from=2025-06-02&to=2025-06-02&tz=Europe%2FBerlin");
    expect(day.body.data.map((s: { started_at: number }) => s.started_at)).toEqual([at("2025-06-01T22:30:00Z")]);
  });
});

describe("editing an entry", () => {
  const T = at("2025-04-02T09:00:00Z");

  async function withPauses() {
    // 09:00 start, pause 09:10–09:20, pause 09:40–09:45, stop 10:00: 45 min worked.
    const [id] = await seed([
      onPlain({
        started_at: T,
        ended_at: T + 60 * minute,
        focus_seconds: 45 * 60,
        events: [
          { type: "start", at: T, block: 1, carried_ms: 0 },
          { type: "pause", at: T + 10 * minute, reason: null },
          { type: "resume", at: T + 20 * minute },
          { type: "pause", at: T + 40 * minute, reason: null },
          { type: "resume", at: T + 45 * minute },
          { type: "stop", at: T + 60 * minute },
        ],
      }),
    ]);
    return id;
  }

  it("moves the times, keeps the pauses inside, drops those outside and works the figures out again", async () => {
    const id = await withPauses();
    const answer = await call("PATCH", `/api/sessions/${id}`, { started_at: T + 15 * minute, ended_at: T + 70 * minute });
    expect(answer.status).toBe(200);
    const s = answer.body.data;
    expect(s.events.map((e: { type: string; at: number }) => [e.type, (e.at - T) / minute])).toEqual([
      ["start", 15],
      ["pause", 40],
      ["resume", 45],
      ["stop", 70],
    ]);
    // 55 minutes less the 5 paused; rounded up to the quarter hour: 60 minutes.
    expect(s).toMatchObject({ started_at: T + 15 * minute, ended_at: T + 70 * minute, focus_seconds: 50 * 60, overtime_seconds: 0, billable_minutes: 60 });
    const listed = await call("GET", "/api/me/time?grain=day&tz=UTC&status[]=tracked");
    expect(listed.body.data.buckets[0].worked_seconds).toBe(50 * 60);
  });

  it("recomputes the amount of money at the session's rate", async () => {
    const [id] = await seed([
      {
        connection_id: native,
        board_id: linked,
        board_name: "Acme site",
        task_id: linkedTask,
        task_title: "Homepage",
        status: "unbilled",
        started_at: T,
        ended_at: T + 30 * minute,
      },
    ]);
    const before = (await call("GET", `/api/sessions/${id}`)).body.data;
    expect(before).toMatchObject({ billable_minutes: 30, amount: 45, currency: "EUR" });
    const answer = await call("PATCH", `/api/sessions/${id}`, { ended_at: T + 60 * minute });
    expect(answer.body.data).toMatchObject({ focus_seconds: 3600, billable_minutes: 60, amount: 90, status: "unbilled" });
  });

  it("refiles a moved entry by the new board's client, rate and currency, keeping money as money", async () => {
    const [id] = await seed([onPlain({ status: "unbilled", started_at: T, ended_at: T + 30 * minute })]);
    const moved = await call("PATCH", `/api/sessions/${id}`, {
      task: { connection_id: native, board_id: linked, board_name: "whatever", task_id: linkedTask, task_title: "whatever" },
    });
    expect(moved.status).toBe(200);
    expect(moved.body.data).toMatchObject({
      status: "unbilled",
      board_id: linked,
      board_name: "Acme site",
      task_id: linkedTask,
      task_title: "Homepage",
      billing: { client_name: clientName },
      hourly_rate: 90,
      currency: "EUR",
      amount: 45,
    });
    const back = await call("PATCH", `/api/sessions/${id}`, {
      task: { connection_id: native, board_id: plain, board_name: "Own time", task_id: plainTask, task_title: "Reading" },
    });
    expect(back.body.data).toMatchObject({ status: "unbilled", board_id: plain, billing: null, hourly_rate: 60, currency: "GBP", amount: 30 });
  });

  it("changes only the note of a pomodoro run's entry and refuses its times", async () => {
    const [id] = await seed([
      onPlain({
        mode: "pomodoro",
        rhythm: { work_minutes: 25, short_break_minutes: 5, long_break_minutes: 15, long_break_every: 4, flow_break_ratio: 5, changeover: "auto" },
        started_at: T,
        ended_at: T + 25 * minute,
      }),
    ]);
    const refused = await call("PATCH", `/api/sessions/${id}`, { started_at: T - minute, description: "New" });
    expect(refused.status).toBe(422);
    expect(refused.body.errors.started_at).toEqual(["This entry is part of a pomodoro run, so its times stay as they are."]);
    expect((await call("GET", `/api/sessions/${id}`)).body.data).toMatchObject({ started_at: T, description: null });
    const noted = await call("PATCH", `/api/sessions/${id}`, { description: "  Wrote the intro  " });
    expect(noted.body.data).toMatchObject({ description: "Wrote the intro", started_at: T, ended_at: T + 25 * minute });
  });

  it.each([
    ["an end not after the start", () => ({ started_at: T + 30 * minute, ended_at: T + 30 * minute }), "ended_at"],
    ["a malformed time", () => ({ started_at: "yesterday" }), "started_at"],
    ["a note over 255 characters", () => ({ description: "x".repeat(256) }), "description"],
    ["a card without its ids", () => ({ task: { board_id: plain } }), "task"],
  ])("refuses %s with 422 on its field and stores nothing", async (_name, body, field) => {
    const id = await withPauses();
    const before = (await call("GET", `/api/sessions/${id}`)).body.data;
    const answer = await call("PATCH", `/api/sessions/${id}`, body());
    expect(answer.status).toBe(422);
    expect(Object.keys(answer.body.errors)).toEqual([field]);
    expect((await call("GET", `/api/sessions/${id}`)).body.data).toEqual(before);
  });

  it.each([
    ["a card on a board that does not exist", () => ({ task: { connection_id: "999", board_id: "nope", task_id: "1" } })],
    ["a card missing from its board", () => ({ task: { connection_id: native, board_id: plain, task_id: "missing" } })],
  ])("answers 404 to %s and stores nothing", async (_name, body) => {
    const id = await withPauses();
    const before = (await call("GET", `/api/sessions/${id}`)).body.data;
    const answer = await call("PATCH", `/api/sessions/${id}`, body());
    expect(answer.status).toBe(404);
    expect(answer.body.message).toBe("That card doesn't exist.");
    expect((await call("GET", `/api/sessions/${id}`)).body.data).toEqual(before);
  });

  it("answers another user's card as one that does not exist", async () => {
    const other = await hub.register("bo@example.com");
    const otherNative = (await hub.call("GET", "/api/connections", { token: other.token })).body.data[0].id;
    const theirs = (await hub.call("POST", `/api/connections/${otherNative}/boards`, { token: other.token, body: { name: "Theirs" } })).body.data.id;
    const card = (await hub.call("POST", `/api/connections/${otherNative}/boards/${theirs}/tasks`, { token: other.token, body: { title: "Secret" } })).body.data
      .id;
    const id = await withPauses();
    const before = (await call("GET", `/api/sessions/${id}`)).body.data;
    const answer = await call("PATCH", `/api/sessions/${id}`, { task: { connection_id: otherNative, board_id: theirs, task_id: card } });
    expect(answer.status).toBe(404);
    expect(answer.body.message).toBe("That card doesn't exist.");
    expect((await call("GET", `/api/sessions/${id}`)).body.data).toEqual(before);
  });
});

describe("session patch keys", () => {
  // Keys that name members every object inherits: none may be stored, none may crash the hub.
  it.each(["toString", "constructor", "valueOf", "hasOwnProperty", "__proto__", "isPrototypeOf", "prototype", "colour"])(
    "answers 422 naming the unknown field %s and stores nothing",
    async (key) => {
      const id = await withPausesForKeys();
      const before = (await call("GET", `/api/sessions/${id}`)).body.data;
      // Written by hand so "__proto__" travels as a real key of the JSON object.
      const response = await fetch(`${hub.url}/api/sessions/${id}`, {
        method: "PATCH",
        headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json", Accept: "application/json" },
        body: `{"${key}": "x"}`,
      });
      expect(response.status).toBe(422);
      const body = await response.json();
      expect(Object.keys(body.errors)).toEqual([key]);
      expect((await call("GET", `/api/sessions/${id}`)).body.data).toEqual(before);
    },
  );

  async function withPausesForKeys() {
    const [id] = await seed([onPlain({ started_at: at("2025-04-02T09:00:00Z"), focus_seconds: 600 })]);
    return id;
  }
});
