// The Dashboards report over real HTTP: time narrowed by status, preset, bundle, reason and board,
// whole-job figures with money added in hundredths, the spans of each range, and refusals.
import { reportSpan } from "../src/stats/report.ts";
import { dayOfText } from "../src/stats/stats.ts";
import { hubForFile } from "./helpers.ts";

const hub = await hubForFile();
const T0 = Date.UTC(2026, 2, 2, 9, 0, 0);
const minute = 60_000;

async function user(email: string) {
  const { token } = await hub.register(email);
  const call = (method: string, path: string, body?: unknown) => hub.call(method, path, { token, body });
  const native = (await call("GET", "/api/connections")).body.data.find((c: { provider: string }) => c.provider === "native").id as string;
  return { call, native };
}
type Caller = Awaited<ReturnType<typeof user>>;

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

const all = "/api/me/report?tz=UTC&range=all";

describe("report", () => {
  it("narrows time and jobs by preset, bundle, reason, board and status", async () => {
    const ada = await user("ada@example.com");
    const bundle = (await ada.call("POST", "/api/bundles", { name: "Grouting", steps: [{ title: "Grout", allotted_minutes: 20 }] })).body.data;
    const preset = (
      await ada.call("POST", "/api/presets", {
        name: "Bathroom",
        quote: 300,
        workspace_id: null,
        steps: [
          { title: "Strip", allotted_minutes: 30 },
          { title: "Grout", allotted_minutes: 20, bundle_id: bundle.id },
        ],
      })
    ).body.data;
    const other = (await ada.call("POST", "/api/presets", { name: "Kitchen", workspace_id: null, steps: [{ title: "Fit", allotted_minutes: 60 }] })).body.data;
    const make = async (id: number, name: string, quote: number | null) =>
      (await ada.call("POST", `/api/presets/${id}/jobs`, { name, quote, workspace_id: null })).body.data;
    const bath = await make(preset.id, "Bath at No. 4", 300);
    const kitchen = await make(other.id, "Kitchen at No. 9", null);
    const stepOf = (job: { job: { steps: { title: string; task_id: string }[] } }, title: string) => job.job.steps.find((s) => s.title === title)!.task_id;
    await work(ada, bath.board.id, stepOf(bath, "Strip"), T0, 40);
    await work(ada, bath.board.id, stepOf(bath, "Grout"), T0 + 60 * minute, 30);
    await work(ada, kitchen.board.id, stepOf(kitchen, "Fit"), T0 + 24 * 60 * minute, 50);
    const plain = (await ada.call("POST", `/api/connections/${ada.native}/boards`, { name: "Admin" })).body.data.id;
    const admin = (await ada.call("POST", `/api/connections/${ada.native}/boards/${encodeURIComponent(plain)}/tasks`, { title: "Invoices" })).body.data.id;
    await work(ada, plain, admin, T0 + 48 * 60 * minute, 15);
    await ada.call("PATCH", `/api/connections/${bath.board.connection_id}/boards/${bath.board.id}/job`, { note: { body: "Old tiles", tag: "scope" } });

    const everything = (await ada.call("GET", all)).body.data;
    expect(everything).toMatchObject({ from: null, to: null });
    expect(everything.totals).toMatchObject({ worked_seconds: 135 * 60, entries: 4, jobs: 2, allotted_minutes: 110, quote_total: 300 });
    expect(everything.totals.effective_hourly_rate).toBe(257.14); // 300 for 70 minutes
    expect(everything.days).toEqual([
      { key: "2026-03-02", worked_seconds: 70 * 60 },
      { key: "2026-03-03", worked_seconds: 50 * 60 },
      { key: "2026-03-04", worked_seconds: 15 * 60 },
    ]);
    expect(everything.jobs.map((j: { name: string; preset_name: string }) => [j.name, j.preset_name])).toEqual([
      ["Bath at No. 4", "Bathroom"],
      ["Kitchen at No. 9", "Kitchen"],
    ]);
    expect(everything.jobs[0]).toMatchObject({
      note: { body: "Old tiles", tag: "scope" },
      quote: 300,
      totals: { actual_seconds: 70 * 60, allotted_minutes: 50, over_seconds: 10 * 60 + 10 * 60 },
    });
    expect(everything.boards.map((b: { board_name: string; worked_seconds: number }) => b.worked_seconds)).toEqual([70 * 60, 50 * 60, 15 * 60]);
    expect(everything.presets.map((p: { name: string; worked_seconds: number; jobs: number }) => [p.name, p.worked_seconds, p.jobs])).toEqual([
      ["Bathroom", 70 * 60, 1],
      ["Kitchen", 50 * 60, 1],
    ]);
    expect(everything.bundles).toEqual([{ bundle_id: bundle.id, name: "Grouting", worked_seconds: 30 * 60, entries: 1 }]);

    const cases: [string, number, string[]][] = [
      [`&preset_ids[]=${other.id}`, 50 * 60, ["Kitchen at No. 9"]],
      [`&bundle_ids[]=${bundle.id}`, 30 * 60, ["Bath at No. 4"]],
      ["&tags[]=scope", 70 * 60, ["Bath at No. 4"]],
      ["&tags[]=client", 0, []],
      [`&boards[0][connection_id]=${ada.native}&boards[0][board_id]=${encodeURIComponent(plain)}`, 15 * 60, []],
      ["&status[]=billed", 0, []],
      ["&status[]=tracked", 135 * 60, ["Bath at No. 4", "Kitchen at No. 9"]],
      ["&from=2026-03-03&to=2026-03-04", 65 * 60, ["Kitchen at No. 9"]],
    ];
    for (const [query, worked, jobs] of cases) {
      const answer = await ada.call("GET", `${all}${query}`);
      expect(answer.status, query).toBe(200);
      expect(answer.body.data.totals.worked_seconds, query).toBe(worked);
      expect(
        answer.body.data.jobs.map((j: { name: string }) => j.name),
        query,
      ).toEqual(jobs);
    }

    // Once a job from it is finished, the preset's row carries its history's quote advice at the user's rate.
    expect(everything.presets[0].nudge).toBeNull();
    await ada.call("PATCH", `/api/connections/${bath.board.connection_id}/boards/${bath.board.id}/job`, { completed: true });
    expect((await ada.call("PUT", "/api/me/settings", { hourly_rate: 60 })).status).toBe(200);
    const advised = (await ada.call("GET", all)).body.data.presets.find((p: { name: string }) => p.name === "Bathroom");
    expect(advised.nudge).toEqual({ direction: "over", suggested_quote: 70, usual_seconds: 70 * 60, effective_hourly_rate: 257.14, rate: 60 });
    const history = (await ada.call("GET", `/api/presets/${preset.id}/history`)).body.data;
    expect(advised.nudge).toEqual(history.nudge);
  });

  it("adds money in hundredths and keeps every user's time their own", async () => {
    const bo = await user("bo@example.com");
    const made = await Promise.all(
      [0.1, 0.2, 0.7].map(async (quote, i) => {
        const id = (await bo.call("POST", `/api/connections/${bo.native}/boards`, { name: `Job ${i}` })).body.data.id as string;
        await bo.call("POST", `/api/connections/${bo.native}/boards/${id}/job`, { quote });
        return id;
      }),
    );
    expect(made).toHaveLength(3);
    const report = (await bo.call("GET", all)).body.data;
    expect(report.totals.quote_total).toBe(1);
    expect(report.totals.effective_hourly_rate).toBeNull(); // nothing worked yet
    const cy = await user("cy@example.com");
    expect((await cy.call("GET", all)).body.data.totals).toMatchObject({ worked_seconds: 0, jobs: 0, quote_total: null });
    const theirs = await cy.call("GET", `${all}&boards[0][connection_id]=${bo.native}&boards[0][board_id]=${encodeURIComponent(made[0]!)}`);
    expect(theirs.status).toBe(404);
  });

  it.each([
    ["an unknown range", "range=forever", 422, "range"],
    ["one end of a range", "from=2026-03-01", 422, "to"],
    ["reversed dates", "from=2026-03-05&to=2026-03-01", 422, "to"],
    ["a malformed date", "from=2026-3-1&to=2026-03-05", 422, "from"],
    ["an unknown status", "status[]=lost", 422, "status"],
    ["an unknown zone", "tz=Mars%2FBase", 422, "tz"],
    ["a malformed board", "boards[0][board_id]=x", 422, "boards"],
    ["an unknown preset", "preset_ids[]=99999", 404, null],
    ["an unknown bundle", "bundle_ids[]=99999", 404, null],
  ])("refuses %s", async (_n, query, status, field) => {
    const dee = await user(`dee-${Math.random()}@example.com`);
    const answer = await dee.call("GET", `/api/me/report?${query}`);
    expect(answer.status).toBe(status);
    if (field) expect(answer.body.errors[field]).toBeDefined();
  });
});

describe("report spans", () => {
  const today = dayOfText("2026-03-04"); // a Wednesday
  it.each([
    ["this_week", "2026-03-02", "2026-03-08"],
    ["last_week", "2026-02-23", "2026-03-01"],
    ["last_30_days", "2026-02-03", "2026-03-04"],
    ["this_month", "2026-03-01", "2026-03-31"],
    ["this_year", "2026-01-01", "2026-12-31"],
  ] as const)("%s", (range, from, to) => {
    expect(reportSpan({ range }, today)).toEqual([dayOfText(from), dayOfText(to)]);
  });
  it("takes its own dates over the range and has no span for all time", () => {
    expect(reportSpan({ range: "this_week", from: "2025-12-30", to: "2026-01-02" }, today)).toEqual([dayOfText("2025-12-30"), dayOfText("2026-01-02")]);
    expect(reportSpan({ range: "all" }, today)).toBeNull();
    expect(reportSpan({ range: "this_week" }, dayOfText("2026-03-08"))).toEqual([dayOfText("2026-03-02"), dayOfText("2026-03-08")]);
  });
});
