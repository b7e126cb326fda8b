// The job's writes and the steps of completing and invoicing it. Each step takes the hub and the
// question-asker it needs, so a test drives the whole flow on a recording hub.
import type { QueryClient } from "@tanstack/react-query";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { HubOperations } from "../../core/hub/index.ts";
import type { Board, CardBilling, Job, JobInvoiceAnswer } from "../../core/hub/records.ts";
import { unapprovedCards } from "../model/billing.ts";
import { formatMoney } from "../model/billing.ts";
import { jobFigures } from "../model/jobs.ts";
import { jobTexts, summaryTexts } from "./texts.ts";

export type JobHub = Pick<HubOperations, "updateJob" | "setCardBilling" | "invoiceJob" | "makeJob">;

/** A question with a main and, maybe, a second choice: which one the user picked, or "cancel". */
export type Asker = (question: { title: string; body: string; confirmLabel: string; other?: string }) => Promise<"confirm" | "other" | "cancel">;

/** A typed price: null when blank, the number when it is one of 0 or more, else undefined. */
export function readPrice(text: string): number | null | undefined {
  const t = text.trim();
  if (t === "") return null;
  const n = Number(t);
  return Number.isFinite(n) && n >= 0 ? n : undefined;
}

/** Puts a job answer into the cache: the job, and the boards list's summary of it refetched. */
export function keepJob(qc: QueryClient, job: Job, what: "job" | "billing" | "assignees" = "job"): void {
  qc.setQueryData(queryKeys.job(job.connection_id, job.board_id), job);
  if (what === "job") void qc.invalidateQueries({ queryKey: queryKeys.boards });
  if (what === "assignees" || what === "billing") void qc.invalidateQueries({ queryKey: ["tasks", job.connection_id, job.board_id] });
  if (what === "billing") {
    void qc.invalidateQueries({ queryKey: ["task", job.connection_id, job.board_id] });
    void qc.invalidateQueries({ queryKey: ["sessions"] });
  }
}

export async function updateJob(hub: JobHub, qc: QueryClient, job: Pick<Job, "connection_id" | "board_id">, body: Record<string, unknown>): Promise<Job> {
  const next = await hub.updateJob(String(job.connection_id), job.board_id, body);
  keepJob(qc, next, "assignees" in body ? "assignees" : "job");
  return next;
}

export async function setCardBilling(
  hub: JobHub,
  qc: QueryClient,
  job: Pick<Job, "connection_id" | "board_id">,
  taskId: string,
  body: Partial<CardBilling> | Record<string, unknown>,
): Promise<Job> {
  const next = await hub.setCardBilling(String(job.connection_id), job.board_id, taskId, body as Partial<CardBilling>);
  keepJob(qc, next, "billing");
  return next;
}

/** "Make it a job": the quote checked before any call; the error text to show, or null when made. */
export async function makeJob(
  hub: JobHub,
  board: Pick<Board, "connection_id" | "id">,
  quoteText: string,
  extrasNeedOk: boolean,
): Promise<{ error: string } | { made: true }> {
  const quote = readPrice(quoteText);
  if (quote === undefined) return { error: jobTexts.priceOrNone };
  // The switch means something only beside a quote.
  const body = (quote === null ? { quote: null } : { quote, extras_need_ok: extrasNeedOk }) as Parameters<JobHub["makeJob"]>[2];
  await hub.makeJob(String(board.connection_id), board.id, body);
  return { made: true };
}

export type InvoiceOutcome = { ok: boolean; message: string; job: Job };

/** Sends the job to the invoice and says how it went. */
export async function invoiceNow(hub: JobHub, qc: QueryClient, job: Job): Promise<InvoiceOutcome> {
  const answer: JobInvoiceAnswer = await hub.invoiceJob(String(job.connection_id), job.board_id);
  keepJob(qc, answer.job);
  void qc.invalidateQueries({ queryKey: ["sessions"] });
  const results = [...(answer.data?.lines ?? []), ...(answer.data?.sessions ?? [])];
  const failed = results.find((r) => !r.ok);
  if (!failed) return { ok: true, message: summaryTexts.onInvoice, job: answer.job };
  return { ok: false, message: failed.error || summaryTexts.someFailed, job: answer.job };
}

/**
 * The invoice steps after completing: unpriced cards kept in the quote one after another (when the
 * user says so), then the unagreed extras handed to "Before you invoice", else the invoice itself.
 * Answers what happened; `before` gets the ids for the dialog.
 */
export async function invoiceSteps(
  hub: JobHub,
  qc: QueryClient,
  job: Job,
  ask: Asker,
  before: (ids: string[]) => void,
): Promise<"stopped" | "before" | InvoiceOutcome> {
  const unpriced = job.steps.filter((s) => s.unpriced);
  let current = job;
  if (unpriced.length > 0) {
    const choice = await ask({
      title: summaryTexts.unpricedTitle(unpriced.length),
      body: summaryTexts.unpricedBody(unpriced.map((s) => s.title)),
      confirmLabel: summaryTexts.keepInQuote(unpriced.length),
      other: summaryTexts.priceFirst,
    });
    if (choice !== "confirm") return "stopped";
    for (const step of unpriced) current = await setCardBilling(hub, qc, current, step.task_id, { kind: null });
  }
  const waiting = unapprovedCards(current.steps, current.extras_need_ok);
  if (waiting.length > 0) {
    before(waiting.map((s) => s.task_id));
    return "before";
  }
  return invoiceNow(hub, qc, current);
}

/**
 * "Mark job complete": asks about invoicing when the board bills and something is pending; the
 * job is completed first either way (the invoice steps follow only when chosen).
 */
export async function completeJob(
  hub: JobHub,
  qc: QueryClient,
  job: Job,
  bills: boolean,
  ask: Asker,
  before: (ids: string[]) => void,
  locale?: string,
): Promise<"cancelled" | "completed" | "stopped" | "before" | InvoiceOutcome> {
  const figures = jobFigures(job, locale);
  if (!bills || figures.pendingAmount <= 0) {
    await updateJob(hub, qc, job, { completed: true });
    return "completed";
  }
  const choice = await ask({
    title: summaryTexts.invoiceTooTitle,
    body: summaryTexts.invoiceTooBody(figures.pendingText),
    confirmLabel: summaryTexts.completeAndInvoice(formatMoney(figures.pendingAmount, job.currency, locale)),
    other: summaryTexts.justComplete,
  });
  if (choice === "cancel") return "cancelled";
  const completed = await updateJob(hub, qc, job, { completed: true });
  if (choice === "other") return "completed";
  return invoiceSteps(hub, qc, completed, ask, before);
}

/** "Mark (all) agreed and invoice": approvals one after another; the first failure stops it. */
export async function agreeThenInvoice(hub: JobHub, qc: QueryClient, job: Job, ids: string[]): Promise<InvoiceOutcome> {
  let current = job;
  for (const id of ids) current = await setCardBilling(hub, qc, current, id, { approved: true });
  return invoiceNow(hub, qc, current);
}
