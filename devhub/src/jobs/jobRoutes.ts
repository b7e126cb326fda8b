// Jobs over HTTP: making a board a job, reading and changing it, card billing, and invoicing the
// job through the board's billing link. Figures are worked out in jobs.ts.
import type { Job } from "../../../ui/core/hub/records.ts";
import { addInvoiceLine, boardBills, boardLink, sendToBilling } from "../sessions/billing.ts";
import { HttpError, invalid, json } from "../core/http.ts";
import {
  addJobInvoiceFault,
  applyCardBilling,
  jobNextStep,
  jobOf,
  applyJobPatch,
  assignOpenSteps,
  jobFigures,
  jobStopRule,
  jobSummary,
  jobTexts,
  newJobRecord,
  pricesHidden,
  readMoney,
  requireJob,
  requireOwnJob,
  saveJob,
  settleWaitingTime,
  takeJobInvoiceFault,
  type JobRow,
} from "./jobs.ts";
import { boardAudience, boardsChanged, sessionsChanged, taskChanged } from "../realtime/events.ts";
import type { RouteContext, Router } from "../core/router.ts";
import { findSession, registerNextStepRule, registerStopRule, saveSession } from "../sessions/sessions.ts";
import { shareOf } from "../spaces/spaces.ts";
import { reachesBoard } from "../boards/reach.ts";
import { boardsDb, ownBoard, ownedBoard, recordOf, registerBoardDecorator, saveRecord, taskRow, type BoardRow } from "../boards/boardsStore.ts";
import { fields, text } from "../core/input.ts";

const B = "/api/connections/:connection_id/boards/:board_id";

registerStopRule(jobStopRule);
registerNextStepRule(jobNextStep);
registerBoardDecorator((hub, row, viewerId) => ({ job: jobSummary(hub, row, viewerId) }));

const boardOf = (ctx: RouteContext): BoardRow => ownBoard(ctx.hub, ctx.caller.userId, ctx.params.connection_id!, ctx.params.board_id!);

function answer(ctx: RouteContext, board: BoardRow, job: JobRow, status = 200) {
  return json({ data: jobFigures(ctx.hub, board, job, ctx.caller.userId).job }, status);
}

/** Whether the caller manages the space the board is shared into (they may book the job in). */
function managesSpace(ctx: RouteContext, board: BoardRow): boolean {
  const share = shareOf(ctx.hub, board.connection_id, board.id);
  if (!share) return false;
  const row = ctx.hub.db.prepare("SELECT role FROM workspace_members WHERE workspace_id = ? AND user_id = ?").get(share.workspace_id, ctx.caller.userId) as
    { role: string } | undefined;
  return row?.role === "owner" || row?.role === "manager";
}

function announce(ctx: RouteContext, board: BoardRow): void {
  boardsChanged(ctx.hub, [ctx.caller.userId, ...boardAudience(ctx.hub, board.connection_id, board.id)]);
}

/** Makes a board the caller owns into a job with a quote; the record a preset job starts from too. */
export function makeJob(ctx: RouteContext, board: BoardRow, input: Record<string, unknown>, extra: Parameters<typeof newJobRecord>[1] = {}): JobRow {
  if (board.provider !== "native") throw new HttpError(422, { message: jobTexts.nativeOnly });
  const quote = input.quote === undefined ? null : readMoney(input.quote);
  if (quote === undefined) throw invalid({ quote: jobTexts.quote });
  if (input.extras_need_ok !== undefined && typeof input.extras_need_ok !== "boolean") throw invalid({ extras_need_ok: "Send true or false." });
  // The jobs' table may not be made yet on a hub whose first job this is.
  if (jobOf(ctx.hub, board)) throw new HttpError(422, { message: jobTexts.alreadyAJob });
  const record = newJobRecord(ctx.hub, { quote, extras_need_ok: (input.extras_need_ok as boolean | undefined) ?? true, ...extra });
  return saveJob(ctx.hub, board, ctx.caller.userId, record);
}

export function jobRoutes(router: Router): void {
  router.post(`${B}/job`, (ctx) => {
    const board = ownedBoard(ctx.hub, ctx.caller.userId, ctx.params.connection_id!, ctx.params.board_id!);
    const job = makeJob(ctx, board, fields(ctx.body));
    announce(ctx, board);
    return answer(ctx, board, job, 201);
  });

  router.get(`${B}/job`, (ctx) => {
    const board = boardOf(ctx);
    return answer(ctx, board, requireJob(ctx.hub, board));
  });

  router.patch(`${B}/job`, (ctx) => {
    const board = boardOf(ctx);
    const job = requireJob(ctx.hub, board);
    const f = fields(ctx.body);
    const bookingOnly = Object.keys(f).every((k) => k === "starts_on" || k === "ends_on");
    if (!(bookingOnly && managesSpace(ctx, board))) requireOwnJob(job, ctx.caller.userId);
    const db = boardsDb(ctx.hub);
    const saved = db.transaction(() => {
      const record = applyJobPatch(ctx.hub, job, f, ctx.caller.userId, pricesHidden(ctx.hub, board, ctx.caller.userId));
      if ("assignees" in f) {
        if (!Array.isArray(f.assignees) || f.assignees.length > 100) throw invalid({ assignees: "Send the people as a list of ids." });
        const people = f.assignees.map((id) => {
          const n = Number(id);
          const user = Number.isInteger(n)
            ? (ctx.hub.db.prepare("SELECT id, name FROM users WHERE id = ?").get(n) as { id: number; name: string } | undefined)
            : undefined;
          // Only people who reach the board take its steps: an id of anyone else names nobody.
          if (!user || !reachesBoard(ctx.hub, user.id, board.connection_id, board.id)) throw invalid({ assignees: "That person isn't on this board." });
          return { id: user.id, name: user.name };
        });
        assignOpenSteps(ctx.hub, board, people);
      }
      return saveJob(ctx.hub, board, job.owner_id, record);
    })();
    announce(ctx, board);
    return answer(ctx, board, saved);
  });

  router.patch(`${B}/job/tasks/:task_id`, (ctx) => {
    const board = boardOf(ctx);
    const job = requireJob(ctx.hub, board);
    requireOwnJob(job, ctx.caller.userId);
    const f = fields(ctx.body);
    if (pricesHidden(ctx.hub, board, ctx.caller.userId) && ("rate" in f || "amount" in f)) throw new HttpError(403, { message: jobTexts.hidden });
    const db = boardsDb(ctx.hub);
    db.transaction(() => {
      const row = taskRow(ctx.hub, board, ctx.params.task_id!);
      const record = recordOf(row);
      const billing = applyCardBilling(ctx.hub, record, f, ctx.caller.userId);
      saveRecord(ctx.hub, row, { ...record, billing });
      settleWaitingTime(ctx.hub, board, job, row.id, billing);
    })();
    taskChanged(ctx.hub, board.connection_id, board.id, ctx.params.task_id!);
    sessionsChanged(ctx.hub, job.owner_id);
    return answer(ctx, board, job);
  });

  router.post(`${B}/job/invoice`, (ctx) => {
    const board = boardOf(ctx);
    const job = requireJob(ctx.hub, board);
    requireOwnJob(job, ctx.caller.userId);
    const link = boardLink(ctx.hub, board.connection_id, board.id);
    if (!link || !boardBills(ctx.hub, board.connection_id, board.id)) throw new HttpError(422, { message: jobTexts.noClient });
    const { job: figures, sessions } = jobFigures(ctx.hub, board, job, ctx.caller.userId);
    const pending = (figures.invoice as Job["invoice"] & { pending: { quote: number | null; fixed: { task_id: string; amount: number }[] } | null }).pending;
    const now = ctx.hub.clock.now();
    const lines: { kind: "quote" | "fixed"; task_id: string | null; amount: number; ok: boolean; error: string | null; invoice_id: string | null }[] = [];
    const record = { ...job.record };
    const db = boardsDb(ctx.hub);
    db.transaction(() => {
      if (pending?.quote !== null && pending?.quote !== undefined && pending.quote > 0) {
        const fault = takeJobInvoiceFault(ctx.hub, ctx.caller.userId, "quote");
        if (fault !== null) lines.push({ kind: "quote", task_id: null, amount: pending.quote, ok: false, error: fault, invoice_id: null });
        else {
          const invoiceId = addInvoiceLine(ctx.hub, ctx.caller.userId, link, {
            description: `${board.name}: quote`,
            amount: pending.quote,
            currency: figures.currency,
          });
          record.quote_invoiced = { amount: pending.quote, at: now };
          lines.push({ kind: "quote", task_id: null, amount: pending.quote, ok: true, error: null, invoice_id: invoiceId });
        }
      }
      for (const fixed of pending?.fixed ?? []) {
        const fault = takeJobInvoiceFault(ctx.hub, ctx.caller.userId, fixed.task_id);
        const row = taskRow(ctx.hub, board, fixed.task_id);
        const task = recordOf(row);
        if (fault !== null) {
          lines.push({ kind: "fixed", task_id: fixed.task_id, amount: fixed.amount, ok: false, error: fault, invoice_id: null });
          continue;
        }
        const invoiceId = addInvoiceLine(ctx.hub, ctx.caller.userId, link, {
          description: `${board.name}: ${task.title}`,
          amount: fixed.amount,
          currency: figures.currency,
        });
        saveRecord(ctx.hub, row, { ...task, billing: { ...(task.billing ?? { kind: "fixed" }), invoiced_at: now } });
        lines.push({ kind: "fixed", task_id: fixed.task_id, amount: fixed.amount, ok: true, error: null, invoice_id: invoiceId });
      }
      saveJob(ctx.hub, board, job.owner_id, record);
    })();
    // Time that bills by the hour: each person's unbilled sessions on the board, through the same
    // service the Ledger sends through.
    const byUser = new Map<number, number[]>();
    for (const s of sessions) if (s.status === "unbilled") byUser.set(s.user_id, [...(byUser.get(s.user_id) ?? []), s.id]);
    const results = [...byUser.entries()].flatMap(([userId, ids]) =>
      sendToBilling(
        ctx.hub,
        userId,
        ids,
        {
          find: (id) => {
            try {
              return findSession(ctx.hub, userId, id);
            } catch {
              return null;
            }
          },
          save: (s) => saveSession(ctx.hub, userId, s),
        },
        ctx.caller.userId,
      ),
    );
    for (const userId of byUser.keys()) sessionsChanged(ctx.hub, userId);
    announce(ctx, board);
    const after = requireJob(ctx.hub, board);
    return json({ data: { lines, sessions: results }, job: jobFigures(ctx.hub, board, after, ctx.caller.userId).job });
  });

  // Test control: the next invoicing of a job line fails ("quote", a task id, or any line).
  router.post(
    "/__test/job-invoice-faults",
    (ctx) => {
      const f = fields(ctx.body);
      addJobInvoiceFault(ctx.hub, ctx.caller.userId, typeof f.line === "string" ? f.line : null, text(f, "message") || "The invoicing service didn’t answer.");
      return json({ ok: true }, 201);
    },
    "signed-in",
  );
}
