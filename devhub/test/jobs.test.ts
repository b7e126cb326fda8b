// Jobs, presets and bundles on the stand-in hub over real HTTP: figures worked out from tasks and
// sessions, invoicing with a failing line, owners' rights, prices kept from the team, areas laid out.
import { hubForFile } from "./helpers.ts";

const hub = await hubForFile();
const T0 = Date.UTC(2026, 2, 2, 9, 0, 0);
const minute = 60_000;

async function user(email = "ada@example.com") {
  const { token } = await hub.register(email);
  const call = (method: string, path: string, body?: unknown) => hub.call(method, path, { token, body });
  const native = (await call("GET", "/api/connections")).body.data.find((c: { provider: string }) => c.provider === "native").id as string;
  return { token, call, native };
}

type Caller = Awaited<ReturnType<typeof user>>;

async function board(u: Caller, name: string, titles: string[]) {
  const id = (await u.call("POST", `/api/connections/${u.native}/boards`, { name })).body.data.id as string;
  const B = `/api/connections/${u.native}/boards/${id}`;
  const tasks: string[] = [];
  for (const title of titles) tasks.push((await u.call("POST", `${B}/tasks`, { title, allotted_minutes: 30 })).body.data.id);
  return { id, B, tasks };
}

async function work(u: Caller, boardId: string, taskId: string, from: number, minutes: number) {
  const s = (
    await u.call("POST", "/api/sessions", {
      connection_id: u.native,
      board_id: boardId,
      board_name: "Job",
      task_id: taskId,
      task_title: "Step",
      mode: "open",
      at: from,
    })
  ).body.data;
  await u.call("POST", `/api/sessions/${s.id}/events`, { type: "stop", at: from + minutes * minute });
}

async function linkToClient(u: Caller, boardId: string, rate = 60) {
  const billing = (await u.call("POST", "/__test/billing/connections", { provider: "stripe" })).body.data;
  await u.call("PUT", `/api/connections/${u.native}/boards/${boardId}/link`, {
    billing_connection_id: billing.id,
    client_id: billing.clients[0].id,
    client_name: billing.clients[0].name,
    hourly_rate: rate,
    currency: "EUR",
  });
}

describe("a board made a job", () => {
  it("works out steps, time, rate and the pending invoice, and invoices it with one line failing", async () => {
    const ada = await user();
    const b = await board(ada, "Bathroom", ["Strip", "Fit", "Tile"]);
    await linkToClient(ada, b.id);
    const made = await ada.call("POST", `${b.B}/job`, { quote: 600, extras_need_ok: false });
    expect(made.status).toBe(201);
    // A card added on a job not from a preset is a step, not an extra; make it a fixed and an hourly extra.
    await ada.call("PATCH", `${b.B}/job/tasks/${b.tasks[1]}`, { kind: "fixed", amount: 80 });
    await ada.call("PATCH", `${b.B}/job/tasks/${b.tasks[2]}`, { kind: "hourly", rate: 90 });
    await work(ada, b.id, b.tasks[0]!, T0, 60);
    await work(ada, b.id, b.tasks[2]!, T0 + 2 * 60 * minute, 45);
    await ada.call("PATCH", `${b.B}/tasks/${b.tasks[1]}`, { column_id: "done" });

    const job = (await ada.call("GET", `${b.B}/job`)).body.data;
    // New cards go on top, so the steps read in the board's order: Tile, Fit, Strip.
    expect(job.steps.map((s: { title: string; done: boolean }) => [s.title, s.done])).toEqual([
      ["Tile", false],
      ["Fit", true],
      ["Strip", false],
    ]);
    expect(job.totals.actual_seconds).toBe(105 * 60);
    expect(job.totals.over_seconds).toBe(30 * 60 + 15 * 60);
    expect(job.totals.effective_hourly_rate).toBe(342.86);
    expect(job.totals.fixed_extras_value).toBe(80);
    expect(job.totals.hourly_extras_value).toBe(67.5);
    // Time in the quote is kept as time; the hourly extra's time waits to bill at its own rate.
    expect(job.invoice.pending).toEqual({ quote: 600, fixed: [{ task_id: b.tasks[1], amount: 80 }], hourly: 67.5 });
    expect(job.next_task_id).toBe(b.tasks[2]);

    await ada.call("POST", "/__test/job-invoice-faults", { line: b.tasks[1], message: "Stripe said no." });
    const invoiced = await ada.call("POST", `${b.B}/job/invoice`);
    expect(invoiced.status).toBe(200);
    expect(invoiced.body.data.lines.map((l: { kind: string; ok: boolean; error: string | null }) => [l.kind, l.ok, l.error])).toEqual([
      ["quote", true, null],
      ["fixed", false, "Stripe said no."],
    ]);
    expect(invoiced.body.data.sessions.map((s: { ok: boolean }) => s.ok)).toEqual([true]);
    expect(invoiced.body.job.invoice.quote.amount).toBe(600);
    // What failed stays pending; what went out does not.
    expect(invoiced.body.job.invoice.pending).toEqual({ quote: null, fixed: [{ task_id: b.tasks[1], amount: 80 }], hourly: 0 });
    const invoices = (await ada.call("GET", "/__test/billing/invoices")).body;
    const lines = (invoices.data ?? invoices).flatMap((i: { lines: { amount: number }[] }) => i.lines.map((l) => l.amount));
    expect(lines).toEqual([600, 67.5]);

    // The boards list carries the job's summary.
    const listed = (await ada.call("GET", "/api/boards")).body.data.find((x: { id: string }) => x.id === b.id);
    expect(listed.job).toMatchObject({ quote: 600, yours: true, extras_need_ok: false, completed_at: null });
  });

  it("keeps an extra waiting for the OK off the bill until the customer agrees", async () => {
    const ada = await user();
    const b = await board(ada, "Kitchen", ["Fit"]);
    await linkToClient(ada, b.id);
    await ada.call("POST", `${b.B}/job`, { quote: 100, extras_need_ok: true });
    await ada.call("PATCH", `${b.B}/job/tasks/${b.tasks[0]}`, { kind: "hourly", rate: null });
    await work(ada, b.id, b.tasks[0]!, T0, 30);
    let job = (await ada.call("GET", `${b.B}/job`)).body.data;
    expect(job.totals.awaiting_ok).toBe(1);
    expect(job.invoice.pending.hourly).toBe(0);
    job = (await ada.call("PATCH", `${b.B}/job/tasks/${b.tasks[0]}`, { approved: true })).body.data;
    expect(job.steps[0].billing).toMatchObject({ awaiting: false });
    expect(job.steps[0].billing.answered_by.name).toBe("Ada");
    expect(job.invoice.pending.hourly).toBe(30);
    // Turned down: approved and declined never hold together, and the time goes back off the bill.
    job = (await ada.call("PATCH", `${b.B}/job/tasks/${b.tasks[0]}`, { declined: true })).body.data;
    expect(job.steps[0].billing.approved_at).toBeNull();
    expect(job.steps[0].billing.declined_at).not.toBeNull();
    expect(job.invoice.pending.hourly).toBe(0);
  });

  it.each([
    ["a negative quote", { quote: -1 }, "quote"],
    ["a text quote", { quote: "5" }, "quote"],
  ])("refuses %s with 422 and makes nothing", async (_name, body, field) => {
    const ada = await user();
    const b = await board(ada, "B", []);
    const refused = await ada.call("POST", `${b.B}/job`, body);
    expect(refused.status).toBe(422);
    expect(refused.body.errors[field]).toBeTruthy();
    expect((await ada.call("GET", `${b.B}/job`)).status).toBe(404);
  });

  it("answers 403 to someone else's writes and hides prices from a space's team", async () => {
    const ada = await user();
    const space = (await ada.call("POST", "/api/workspaces", { name: "Crew" })).body.data;
    const bob = await user("bob@example.com");
    await bob.call("POST", "/api/workspaces/join", { code: space.join_code });
    const b = await board(ada, "Shared job", ["Fit"]);
    await ada.call("PUT", `${b.B}/share`, { workspace_id: space.id });
    await ada.call("POST", `${b.B}/job`, { quote: 500 });
    await ada.call("PATCH", `${b.B}/job/tasks/${b.tasks[0]}`, { kind: "fixed", amount: 70 });

    for (const [method, path, body] of [
      ["PATCH", `${b.B}/job`, { chained: true }],
      ["PATCH", `${b.B}/job/tasks/${b.tasks[0]}`, { approved: true }],
      ["POST", `${b.B}/job/invoice`, undefined],
    ] as const) {
      expect((await bob.call(method, path, body)).status).toBe(403);
    }
    const seen = (await bob.call("GET", `${b.B}/job`)).body.data;
    expect(seen).toMatchObject({ prices_hidden: true, quote: null, yours: false });
    expect(seen.totals.value).toBeNull();
    expect(seen.steps[0].value).toBeNull();
    expect(seen.totals.fixed_extras_value).toBe(0);
    const own = (await ada.call("GET", `${b.B}/job`)).body.data;
    expect(own).toMatchObject({ prices_hidden: false, quote: 500, yours: true });
  });
});

describe("presets", () => {
  it("lays a built-in preset out per area, in the job's areas, and counts its jobs", async () => {
    const ada = await user();
    const presets = (await ada.call("GET", "/api/presets")).body.data;
    const rooms = presets.find((p: { has_areas: boolean }) => p.has_areas);
    expect(rooms).toMatchObject({ builtin: true, can_edit: false });
    const made = await ada.call("POST", `/api/presets/${rooms.id}/jobs`, {
      name: "12 High St",
      quote: 900,
      workspace_id: null,
      areas: ["Kitchen", { name: "Hall", sections: [] }],
    });
    expect(made.status).toBe(201);
    const { board: b, job } = made.body.data;
    expect(job.steps.map((s: { title: string }) => s.title)).toEqual([
      "Check in and protect floors",
      "Strip · Kitchen",
      "Fill and sand · Kitchen",
      "Paint · Kitchen",
      "Clean up and hand over",
    ]);
    expect(job.steps.map((s: { area: string | null }) => s.area)).toEqual([null, "Kitchen", "Kitchen", "Kitchen", null]);
    expect(job).toMatchObject({ quote: 900, preset_name: "Repaint rooms", chained: true, yours: true });
    expect(b.job.preset_name).toBe("Repaint rooms");
    // A card added later is an extra, unpriced until its owner says how it bills.
    const B = `/api/connections/${b.connection_id}/boards/${b.id}`;
    const added = (await ada.call("POST", `${B}/tasks`, { title: "Fix a door" })).body.data.id;
    let after = (await ada.call("GET", `${B}/job`)).body.data;
    expect(after.steps.find((s: { task_id: string }) => s.task_id === added)).toMatchObject({ extra: true, unpriced: true });
    after = (await ada.call("PATCH", `${B}/job/tasks/${added}`, { kind: null })).body.data;
    expect(after.steps.find((s: { task_id: string }) => s.task_id === added)).toMatchObject({ extra: true, unpriced: false, billing: null });
    expect((await ada.call("GET", "/api/presets")).body.data.find((p: { id: number }) => p.id === rooms.id).jobs_count).toBe(1);
  });

  it("saves, merges steps by key and refuses bad input without writing", async () => {
    const ada = await user();
    const made = await ada.call("POST", "/api/presets", {
      name: "Boiler service",
      description: null,
      chained: true,
      time_only: false,
      quote: 120,
      extras_need_ok: true,
      workspace_id: null,
      steps: [
        { title: "Check", allotted_minutes: 20, billing: "fixed", billing_amount: 30 },
        { title: "Clean", allotted_minutes: 40 },
      ],
    });
    expect(made.status).toBe(201);
    const preset = made.body.data;
    expect(preset.can_edit).toBe(true);
    const [check, clean] = preset.steps;
    // Sending only key, title and minutes keeps the billing stored on the step.
    const merged = (
      await ada.call("PATCH", `/api/presets/${preset.id}`, {
        steps: [
          { key: clean.key, title: "Clean", allotted_minutes: 45 },
          { key: check.key, title: "Check", allotted_minutes: 25 },
        ],
      })
    ).body.data;
    expect(merged.steps.map((s: { key: string; allotted_minutes: number }) => [s.key, s.allotted_minutes])).toEqual([
      [clean.key, 45],
      [check.key, 25],
    ]);
    expect(merged.steps[1]).toMatchObject({ billing: "fixed", billing_amount: 30 });

    const tooMany = Array.from({ length: 51 }, (_, i) => ({ title: `Step ${i}` }));
    for (const body of [
      { quote: -5 },
      { steps: [{ title: "A", allotted_minutes: 0 }] },
      { steps: [{ title: "A", allotted_minutes: 1441 }] },
      { steps: tooMany },
      { name: "x".repeat(81) },
      { usual_areas: Array.from({ length: 21 }, (_, i) => ({ name: `Room ${i}`, sections: [] })) },
    ]) {
      const refused = await ada.call("PATCH", `/api/presets/${preset.id}`, body);
      expect(refused.status).toBe(422);
    }
    const stored = (await ada.call("GET", "/api/presets")).body.data.find((p: { id: number }) => p.id === preset.id);
    expect(stored).toMatchObject({ name: "Boiler service", quote: 120 });
    expect(stored.steps).toHaveLength(2);
    expect((await ada.call("PATCH", "/api/presets/99999", { name: "X" })).status).toBe(404);
    const builtin = (await ada.call("GET", "/api/presets")).body.data.find((p: { builtin: boolean }) => p.builtin);
    expect((await ada.call("PATCH", `/api/presets/${builtin.id}`, { name: "Mine" })).status).toBe(403);
  });

  it("keeps a bundle's minutes whole and a board's tasks become a preset", async () => {
    const ada = await user();
    expect((await ada.call("POST", "/api/bundles", { name: "Tiling", steps: [{ title: "Grout", allotted_minutes: 1.5 }] })).status).toBe(422);
    const bundle = (await ada.call("POST", "/api/bundles", { name: "Tiling", steps: [{ title: "Grout", allotted_minutes: 15 }] })).body.data;
    expect(bundle.steps[0]).toMatchObject({ title: "Grout", allotted_minutes: 15 });
    const b = await board(ada, "Loft", ["Measure", "Board out"]);
    const saved = await ada.call("POST", "/api/presets/from-board", { connection_id: ada.native, board_id: b.id, name: "Loft boarding" });
    expect(saved.status).toBe(201);
    expect(saved.body.data.steps.map((s: { title: string; allotted_minutes: number }) => [s.title, s.allotted_minutes])).toEqual([
      ["Board out", 30],
      ["Measure", 30],
    ]);
  });
});

describe("new boards", () => {
  it("go into a team space only when the role may add boards there, and refuse names over 80", async () => {
    const ada = await user();
    const space = (await ada.call("POST", "/api/workspaces", { name: "Crew" })).body.data;
    const made = await ada.call("POST", `/api/connections/${ada.native}/boards`, { name: "Shop fit", workspace_id: space.id });
    expect(made.status).toBe(201);
    expect(made.body.data.shared).toMatchObject({ workspace_id: space.id });
    await ada.call("PATCH", `/api/workspaces/${space.id}`, { board_makers: "owner" });
    const bob = await user("bob@example.com");
    await bob.call("POST", "/api/workspaces/join", { code: space.join_code });
    const own = await bob.call("POST", `/api/connections/${bob.native}/boards`, { name: "Bob's", workspace_id: space.id });
    expect(own.status).toBe(201);
    expect(own.body.data.shared).toBeNull();
    const long = await ada.call("POST", `/api/connections/${ada.native}/boards`, { name: "x".repeat(81) });
    expect(long.status).toBe(422);
    expect(long.body.errors.name).toBeTruthy();
    const connections = (await ada.call("GET", "/api/connections")).body.data;
    expect(connections.find((c: { provider: string }) => c.provider === "native").board_creation).toBe("direct");
  });
});

describe("boards made in a service", () => {
  it.each([
    ["trello", "workspace", "Choose a workspace."],
    ["clickup", "space", "Choose a Space or folder."],
  ])("%s makes boards in one of its locations, always the user's own", async (provider, creation, refusal) => {
    const u = await user(`${provider}-maker@example.com`);
    const connected = await u.call("POST", "/api/connections", {
      provider,
      credentials: provider === "trello" ? { key: "k-123456", token: "t-123456" } : { token: "pk_12345678" },
    });
    expect(connected.status).toBe(201);
    const id = connected.body.data.id as string;
    expect(connected.body.data.board_creation).toBe(creation);
    const places = (await u.call("GET", `/api/connections/${id}/board-locations`)).body.data as { id: string; name: string }[];
    expect(places.length).toBe(2);
    const unplaced = await u.call("POST", `/api/connections/${id}/boards`, { name: "Launch" });
    expect([unplaced.status, unplaced.body.errors?.location?.[0]]).toEqual([422, refusal]);
    const elsewhere = await u.call("POST", `/api/connections/${id}/boards`, { name: "Launch", location: "someone-elses" });
    expect(elsewhere.status).toBe(422);
    const space = (await u.call("POST", "/api/workspaces", { name: "Crew" })).body.data;
    const made = await u.call("POST", `/api/connections/${id}/boards`, { name: "Launch", location: places[1]!.id, workspace_id: space.id });
    expect(made.status).toBe(201);
    expect(made.body.data).toMatchObject({ name: "Launch", connection_id: id, shared: null });
    const listed = (await u.call("GET", "/api/boards")).body.data.filter(
      (b: { connection_id: string; name: string }) => b.connection_id === id && b.name === "Launch",
    );
    expect(listed).toHaveLength(1);
  });

  it("still refuses boards on a service that makes none here", async () => {
    const u = await user("github-maker@example.com");
    const id = (await u.call("POST", "/api/connections", { provider: "github", credentials: { token: "ghp_12345678" } })).body.data.id;
    expect((await u.call("GET", `/api/connections/${id}/board-locations`)).body.data).toEqual([]);
    expect((await u.call("POST", `/api/connections/${id}/boards`, { name: "Issues" })).status).toBe(422);
  });
});

describe("End and start next on a job", () => {
  it("marks the step done, starts the next, and says the job is done after the last", async () => {
    const ada = await user();
    const b = await board(ada, "Two steps", ["Second", "First"]);
    await ada.call("POST", `${b.B}/job`, { quote: null });
    const first = (
      await ada.call("POST", "/api/sessions", {
        connection_id: ada.native,
        board_id: b.id,
        board_name: "Two steps",
        task_id: b.tasks[1],
        task_title: "First",
        mode: "open",
        at: T0,
      })
    ).body.data;
    const step = await ada.call("POST", `/api/sessions/${first.id}/next`, { at: T0 + 10 * minute });
    expect(step.body).toMatchObject({ job_done: false, data: { task_id: b.tasks[0], status: "running" } });
    const last = await ada.call("POST", `/api/sessions/${step.body.data.id}/next`, { at: T0 + 20 * minute });
    expect(last.body).toMatchObject({ job_done: true, data: null });
    const job = (await ada.call("GET", `${b.B}/job`)).body.data;
    expect(job.steps.every((s: { done: boolean }) => s.done)).toBe(true);
    expect(job.totals.actual_seconds).toBe(20 * 60);
  });
});

describe("what jobs like this usually take", () => {
  it("compares a job with the other finished jobs from its preset, whole and step by step", async () => {
    const ada = await user();
    const preset = (
      await ada.call("POST", "/api/presets", {
        name: "Service",
        steps: [
          { title: "Check", allotted_minutes: 30 },
          { title: "Clean", allotted_minutes: 30 },
        ],
        workspace_id: null,
      })
    ).body.data;
    const make = async (name: string) => (await ada.call("POST", `/api/presets/${preset.id}/jobs`, { name, quote: null, workspace_id: null })).body.data;
    const first = await make("First");
    const B1 = `/api/connections/${first.board.connection_id}/boards/${first.board.id}`;
    const check = first.job.steps.find((s: { title: string }) => s.title === "Check").task_id;
    await work(ada, first.board.id, check, T0, 50);
    // An open job does not count; once complete it does.
    const second = await make("Second");
    const B2 = `/api/connections/${second.board.connection_id}/boards/${second.board.id}`;
    expect((await ada.call("GET", `${B2}/job`)).body.data.compare).toEqual({ usual_seconds: null, usual_over_seconds: null, jobs: 0 });
    await ada.call("PATCH", `${B1}/job`, { completed: true });
    const job = (await ada.call("GET", `${B2}/job`)).body.data;
    // 50 minutes on a step allowed 30: the usual overrun is 20 minutes.
    expect(job.compare).toEqual({ usual_seconds: 50 * 60, usual_over_seconds: 20 * 60, jobs: 1 });
    expect(job.steps.find((s: { title: string }) => s.title === "Check").usual_seconds).toBe(50 * 60);
    expect(job.steps.find((s: { title: string }) => s.title === "Clean").usual_seconds).toBeNull();
  });
});

describe("a job's clock", () => {
  it("counts the breaks taken in its sessions apart from the pauses", async () => {
    const ada = await user();
    const b = await board(ada, "Kitchen", ["Fit"]);
    await ada.call("POST", `${b.B}/job`, { quote: null });
    const s = (
      await ada.call("POST", "/api/sessions", {
        connection_id: ada.native,
        board_id: b.id,
        board_name: "Kitchen",
        task_id: b.tasks[0],
        task_title: "Fit",
        mode: "pomodoro",
        at: T0,
      })
    ).body.data;
    const w = s.work_minutes as number;
    // The run changes over by itself: a block, its 5-minute break, 10 minutes, a 5-minute pause, 5 minutes.
    expect(s.rhythm.changeover).toBe("auto");
    const events: [string, number][] = [
      ["pause", w + 15],
      ["resume", w + 20],
      ["stop", w + 25],
    ];
    for (const [type, at] of events) {
      const sent = await ada.call("POST", `/api/sessions/${s.id}/events`, { type, at: T0 + at * minute });
      expect([type, sent.status, sent.body.message]).toEqual([type, 200, undefined]);
    }
    const totals = (await ada.call("GET", `${b.B}/job`)).body.data.totals;
    expect(totals.elapsed_seconds).toBe((w + 25) * 60);
    expect(totals.break_seconds).toBe(5 * 60);
    expect(totals.interrupted_seconds).toBe(5 * 60);
    expect(totals.actual_seconds + totals.break_seconds + totals.interrupted_seconds).toBe((w + 25) * 60);
  });
});

describe("quote advice from a preset's jobs", () => {
  it.each([
    ["quoted well under the rate", 60, 100, { direction: "under", suggested_quote: 200, effective_hourly_rate: 30, rate: 100 }],
    ["quoted well over the rate", 500, 100, { direction: "over", suggested_quote: 200, effective_hourly_rate: 250, rate: 100 }],
    ["quoted near the rate", 190, 100, null],
    ["no rate of the user's", 60, 0, null],
  ] as const)("%s", async (_what, quote, rate, nudge) => {
    const u = await user(`nudge-${quote}-${rate}@example.com`);
    expect((await u.call("PUT", "/api/me/settings", { hourly_rate: rate })).status).toBe(200);
    const preset = (await u.call("POST", "/api/presets", { name: "Service", quote, steps: [{ title: "Do", allotted_minutes: 60 }], workspace_id: null })).body
      .data;
    const made = (await u.call("POST", `/api/presets/${preset.id}/jobs`, { name: "One", quote, workspace_id: null })).body.data;
    const B = `/api/connections/${made.board.connection_id}/boards/${made.board.id}`;
    await work(u, made.board.id, made.job.steps[0].task_id, T0, 120);
    await u.call("PATCH", `${B}/job`, { completed: true });
    const history = (await u.call("GET", `/api/presets/${preset.id}/history`)).body.data;
    expect(history.usual_seconds).toBe(120 * 60);
    expect(history.usual_over_seconds).toBe(60 * 60);
    expect(history.nudge).toEqual(nudge === null ? null : { ...nudge, usual_seconds: 120 * 60 });
  });
});
