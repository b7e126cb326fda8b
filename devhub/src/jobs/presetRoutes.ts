// Presets and bundles over HTTP, a preset saved from a board, jobs laid out from a preset, and the
// history of the jobs made from one.
import { firstTodoColumn } from "../../../ui/core/model/boards/columns.ts";
import { HttpError, invalid, json, noContent } from "../core/http.ts";
import { jobFigures, jobOf } from "./jobs.ts";
import {
  createBundle,
  createPreset,
  deleteBundle,
  deletePreset,
  findPreset,
  layOut,
  listBundles,
  listPresets,
  presetLimits,
  presetRecordOf,
  quoteNudge,
  presetTables,
  readAreas,
  updateBundle,
  updatePreset,
} from "./presets.ts";
import { settingsOf as spaceSettingsOf, spaceFor } from "../spaces/spaces.ts";
import { settingsOf as userSettingsOf } from "../sessions/sessions.ts";
import { boardsChanged } from "../realtime/events.ts";
import type { RouteContext, Router } from "../core/router.ts";
import {
  boardFor,
  boardsDb,
  boardTasks,
  columnsOf,
  createBoardRow,
  defaultColumns,
  insertTask,
  ownBoard,
  recordOf,
  type BoardRow,
  type TaskRecord,
} from "../boards/boardsStore.ts";
import { fields, text } from "../core/input.ts";
import { makeJob } from "./jobRoutes.ts";

/** The caller's own Vantle task list. */
function nativeConnection(ctx: RouteContext): number {
  const row = ctx.hub.db.prepare("SELECT id FROM connections WHERE user_id = ? AND provider = 'native'").get(ctx.caller.userId) as { id: number } | undefined;
  if (!row) throw new HttpError(422, { message: "This account has no Vantle task list to lay the job out on." });
  return row.id;
}

/** Puts a new native board into a team space as the space's own. */
export function placeInSpace(ctx: RouteContext, board: BoardRow, workspaceId: number | null): void {
  if (workspaceId === null) return;
  ctx.hub.db
    .prepare("INSERT INTO board_shares (user_id, connection_id, board_id, workspace_id, space_owned) VALUES (?, ?, ?, ?, 1)")
    .run(ctx.caller.userId, board.connection_id, board.id, workspaceId);
}

const newTask = (ctx: RouteContext, column: string, title: string, extra: Partial<TaskRecord>): TaskRecord => {
  const now = ctx.hub.clock.iso();
  return {
    column_id: column,
    parent_id: null,
    title,
    description: null,
    url: null,
    labels: [],
    assignees: [],
    priority: null,
    start_at: null,
    due_at: null,
    start_has_time: false,
    due_has_time: false,
    allotted_minutes: null,
    mode: null,
    fields: {},
    editable_fields: [],
    created_at: now,
    updated_at: now,
    ...extra,
  };
};

export function presetRoutes(router: Router): void {
  router.get("/api/presets", (ctx) => json({ data: listPresets(ctx.hub, ctx.caller.userId) }));
  router.post("/api/presets", (ctx) => {
    const f = fields(ctx.body);
    const db = presetTables(ctx.hub);
    return json({ data: db.transaction(() => createPreset(ctx.hub, ctx.caller.userId, f))() }, 201);
  });
  router.patch("/api/presets/:id", (ctx) => {
    const f = fields(ctx.body);
    const db = presetTables(ctx.hub);
    return json({ data: db.transaction(() => updatePreset(ctx.hub, ctx.caller.userId, ctx.params.id!, f))() });
  });
  router.delete("/api/presets/:id", (ctx) => {
    deletePreset(ctx.hub, ctx.caller.userId, ctx.params.id!);
    boardsChanged(ctx.hub, [ctx.caller.userId]);
    return noContent();
  });

  // A board's tasks, in order, as the steps of a new preset (allotted times come along).
  router.post("/api/presets/from-board", (ctx) => {
    const f = fields(ctx.body);
    const board = ownBoard(ctx.hub, ctx.caller.userId, text(f, "connection_id"), text(f, "board_id"));
    const tasks = boardTasks(ctx.hub, board).filter((t) => !recordOf(t).parent_id);
    if (tasks.length === 0) throw invalid({ board_id: "This board has no tasks to make steps of." });
    if (tasks.length > presetLimits.steps)
      throw invalid({ board_id: `A preset has at most ${presetLimits.steps} steps; this board has ${tasks.length} tasks.` });
    const job = jobOf(ctx.hub, board);
    const steps = tasks.map((t) => {
      const r = recordOf(t);
      const billing = r.billing?.kind ?? null;
      return {
        title: r.title.slice(0, presetLimits.stepTitle) || "Untitled step",
        description: r.description ?? null,
        mode: r.mode ?? null,
        allotted_minutes: r.allotted_minutes && r.allotted_minutes >= 1 && r.allotted_minutes <= 1440 ? Math.round(r.allotted_minutes) : null,
        billing,
        billing_rate: billing === "hourly" ? (r.billing?.rate ?? null) : null,
        billing_amount: billing === "fixed" ? (r.billing?.amount ?? null) : null,
      };
    });
    const body = {
      name: f.name,
      steps,
      workspace_id: f.workspace_id ?? null,
      ...(job ? { quote: job.record.quote, chained: job.record.chained, extras_need_ok: job.record.extras_need_ok } : {}),
    };
    const db = presetTables(ctx.hub);
    return json({ data: db.transaction(() => createPreset(ctx.hub, ctx.caller.userId, body))() }, 201);
  });

  // A job laid out from a preset: a new native board, its steps as cards, the job made on it.
  router.post("/api/presets/:id/jobs", (ctx) => {
    const f = fields(ctx.body);
    const { row, record } = presetRecordOf(ctx.hub, ctx.caller.userId, ctx.params.id!);
    const name = text(f, "name").trim();
    if (name === "" || name.length > presetLimits.name) throw invalid({ name: "Give the job a name of at most 80 characters." });
    const perArea = [...new Set(record.steps.filter((s) => s.per_area && s.section).map((s) => s.section!))];
    const areas = readAreas(f.areas, perArea);
    if (perArea.length > 0 && areas.length === 0) throw invalid({ areas: "Name at least one area." });
    const laid = layOut(record.steps, areas);
    const space = spaceFor(ctx.hub, ctx.caller.userId, f.workspace_id);
    const connection = nativeConnection(ctx);
    const db = boardsDb(ctx.hub);
    const made = db.transaction(() => {
      const board = createBoardRow(ctx.hub, connection, null, name, defaultColumns, record.time_only ? { time_only: true } : {});
      placeInSpace(ctx, board, space);
      const column = firstTodoColumn({ columns: columnsOf(board) });
      const keys: Record<string, { key: string; area: string | null }> = {};
      for (const step of laid) {
        const billing = step.step.billing
          ? { kind: step.step.billing, ...(step.step.billing === "hourly" ? { rate: step.step.billing_rate } : { amount: step.step.billing_amount }) }
          : undefined;
        const task = insertTask(
          ctx.hub,
          board,
          null,
          newTask(ctx, column, step.title, {
            description: step.step.description,
            mode: step.step.mode,
            allotted_minutes: step.step.allotted_minutes,
            section: step.section,
            ...(billing ? { billing } : {}),
          }),
          false,
        );
        keys[task.id] = { key: step.step.key, area: step.area };
      }
      const extrasNeedOk = typeof f.extras_need_ok === "boolean" ? f.extras_need_ok : record.extras_need_ok;
      const job = makeJob(
        ctx,
        board,
        { quote: f.quote === undefined ? record.quote : f.quote, extras_need_ok: extrasNeedOk },
        {
          chained: record.chained,
          preset_id: row.id,
          preset_name: record.name,
          planned: Object.keys(keys),
          step_keys: keys,
        },
      );
      return { board, job };
    })();
    boardsChanged(ctx.hub, [ctx.caller.userId]);
    return json(
      {
        data: {
          board: boardFor(ctx.hub, made.board, ctx.caller.userId),
          job: jobFigures(ctx.hub, made.board, made.job, ctx.caller.userId).job,
          steps: laid.length,
        },
      },
      201,
    );
  });

  // Every job made from the preset, oldest first, with its totals and each step's time by key.
  router.get("/api/presets/:id/history", (ctx) => {
    const preset = findPreset(ctx.hub, ctx.caller.userId, ctx.params.id!);
    const rows = boardsDb(ctx.hub).prepare("SELECT board_seq FROM jobs WHERE json_extract(record, '$.preset_id') = ? ORDER BY board_seq").all(preset.id) as {
      board_seq: number;
    }[];
    const jobs = [];
    for (const { board_seq } of rows) {
      const board = boardsDb(ctx.hub)
        .prepare("SELECT b.*, c.provider AS provider FROM boards b JOIN connections c ON c.id = b.connection_id WHERE b.seq = ?")
        .get(board_seq) as BoardRow | undefined;
      if (!board) continue;
      let reachable = true;
      try {
        ownBoard(ctx.hub, ctx.caller.userId, String(board.connection_id), board.id);
      } catch {
        reachable = false;
      }
      if (!reachable) continue;
      const job = jobOf(ctx.hub, board)!;
      const { job: figures } = jobFigures(ctx.hub, board, job, ctx.caller.userId);
      const steps: Record<string, { actual_seconds: number; allotted_minutes: number | null }> = {};
      for (const s of figures.steps) {
        const key = job.record.step_keys[s.task_id]?.key;
        if (!key) continue;
        const was = steps[key];
        steps[key] = {
          actual_seconds: (was?.actual_seconds ?? 0) + s.actual_seconds,
          allotted_minutes: (was?.allotted_minutes ?? 0) + (s.allotted_minutes ?? 0) || null,
        };
      }
      const totals = figures.totals as Record<string, number | null>;
      jobs.push({
        connection_id: String(board.connection_id),
        board_id: board.id,
        name: board.name,
        created_at: job.record.created_at,
        completed_at: job.record.completed_at,
        too_little_time: (totals.actual_seconds ?? 0) < 60,
        note: job.record.note ? { body: job.record.note.body, tag: job.record.note.tag } : null,
        totals: {
          actual_seconds: totals.actual_seconds,
          allotted_minutes: totals.allotted_minutes,
          over_seconds: totals.over_seconds,
          effective_hourly_rate: totals.effective_hourly_rate,
        },
        steps,
      });
    }
    const finished = jobs.filter((j) => j.completed_at !== null && !j.too_little_time);
    const median = (values: number[]) => {
      if (values.length === 0) return null;
      const sorted = [...values].sort((a, b) => a - b);
      const mid = Math.floor(sorted.length / 2);
      return sorted.length % 2 ? sorted[mid]! : Math.round((sorted[mid - 1]! + sorted[mid]!) / 2);
    };
    const usualSeconds = median(finished.map((j) => j.totals.actual_seconds ?? 0));
    const mine = userSettingsOf(ctx.hub, ctx.caller.userId);
    const spaceCurrency = preset.workspace_id !== null ? spaceSettingsOf(ctx.hub, preset.workspace_id).currency : undefined;
    const currency =
      typeof spaceCurrency === "string" && spaceCurrency ? spaceCurrency : typeof mine.currency === "string" && mine.currency ? mine.currency : "GBP";
    const rate = typeof mine.hourly_rate === "number" ? mine.hourly_rate : null;
    return json({
      data: {
        jobs,
        steps: preset.steps.map((s) => ({
          key: s.key,
          title: s.title,
          allotted_minutes: s.allotted_minutes,
          usual_seconds: median(finished.map((j) => j.steps[s.key]?.actual_seconds).filter((v): v is number => typeof v === "number" && v > 0)),
        })),
        usual_seconds: usualSeconds,
        usual_over_seconds: median(finished.map((j) => j.totals.over_seconds ?? 0)),
        nudge: quoteNudge(preset.quote, usualSeconds, rate, preset.prices_hidden),
        currency,
        quote: preset.quote,
        prices_hidden: preset.prices_hidden,
      },
    });
  });

  router.get("/api/bundles", (ctx) => json({ data: listBundles(ctx.hub, ctx.caller.userId) }));
  router.post("/api/bundles", (ctx) => json({ data: createBundle(ctx.hub, ctx.caller.userId, fields(ctx.body)) }, 201));
  router.patch("/api/bundles/:id", (ctx) => json({ data: updateBundle(ctx.hub, ctx.caller.userId, ctx.params.id!, fields(ctx.body)) }));
  router.delete("/api/bundles/:id", (ctx) => {
    deleteBundle(ctx.hub, ctx.caller.userId, ctx.params.id!);
    return noContent();
  });
}
