// The report behind the Stats screen's Dashboards: time and jobs in a range, narrowed by session
// status, presets, bundles, change reasons and boards. Time is read from the figure rows; jobs keep
// their whole-job figures (a job's allowance and quote are for the whole job, not a slice of it).
import type { ReportFilter } from "../../../ui/core/hub/records.ts";
import type { Report, ReportJob } from "../../../ui/stats/model/types.ts";
import { dateOfDayNumber, dayNumberOf, daysInMonth, weekdayOf } from "../../../ui/core/model/dates.ts";
import { fromCents, moneyCents } from "../../../ui/ledger/model/hundredths.ts";
import { parseJson } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { invalid, notFound } from "../core/http.ts";
import { jobFigures, jobTables, median, type JobRecord, type JobRow } from "../jobs/jobs.ts";
import { findPreset, presetRecordOf, quoteNudge, type QuoteNudge } from "../jobs/presets.ts";
import { userBoards, type BoardRow } from "../boards/boardsStore.ts";
import { settingsOf } from "../sessions/sessions.ts";
import { dayKey, dayOfText, dayStartIn, startRows, statusCodes, zonedDay } from "./stats.ts";

/** Session statuses a report can be narrowed to: the stored, counted ones. */
export const reportStatuses = ["tracked", "unbilled", "billed"] as const;

/** The days [from, to] a filter covers in the zone on `today`, or null for all time. */
export function reportSpan(filter: ReportFilter, today: number): [number, number] | null {
  if (filter.from && filter.to) {
    const from = dayOfText(filter.from);
    const to = dayOfText(filter.to);
    if (to < from) throw invalid({ to: "The end comes before the start." });
    return [from, to];
  }
  const date = dateOfDayNumber(today);
  const monday = today - ((weekdayOf(date) + 6) % 7);
  switch (filter.range ?? "this_month") {
    case "this_week":
      return [monday, monday + 6];
    case "last_week":
      return [monday - 7, monday - 1];
    case "last_30_days":
      return [today - 29, today];
    case "this_month":
      return [today - date.d + 1, today - date.d + daysInMonth(date.y, date.m)];
    case "this_year":
      return [dayNumberOf({ y: date.y, m: 1, d: 1 }), dayNumberOf({ y: date.y, m: 12, d: 31 })];
    case "all":
      return null;
  }
}

type JobEntry = { board: BoardRow; row: JobRow; key: string };

/** The jobs on the boards the caller reaches, by board key. */
function reachableJobs(hub: Hub, userId: number): Map<string, JobEntry> {
  const boards = userBoards(hub, userId, true);
  const bySeq = new Map(boards.map((b) => [b.seq, b]));
  const out = new Map<string, JobEntry>();
  if (bySeq.size === 0) return out;
  const rows = jobTables(hub).prepare("SELECT board_seq, owner_id, record FROM jobs").all() as { board_seq: number; owner_id: number; record: string }[];
  for (const r of rows) {
    const board = bySeq.get(r.board_seq);
    if (!board) continue;
    const key = `${board.connection_id}:${board.id}`;
    out.set(key, { board, key, row: { board_seq: r.board_seq, owner_id: r.owner_id, record: parseJson<JobRecord>(r.record, {} as JobRecord) } });
  }
  return out;
}

/** Every task of a preset's jobs laid out from a step of one of these bundles, as "<board key>\n<task id>". */
function bundleTasks(hub: Hub, userId: number, jobs: Iterable<JobEntry>): Map<string, number> {
  const stepBundle = new Map<string, Map<string, number>>();
  const bundleOfStep = (presetId: number): Map<string, number> => {
    const known = stepBundle.get(String(presetId));
    if (known) return known;
    const map = new Map<string, number>();
    try {
      for (const step of presetRecordOf(hub, userId, presetId).record.steps ?? []) {
        if (typeof step.bundle_id === "number") map.set(step.key, step.bundle_id);
      }
    } catch {
      // A preset gone (or out of reach) no longer names bundles.
    }
    stepBundle.set(String(presetId), map);
    return map;
  };
  const out = new Map<string, number>();
  for (const job of jobs) {
    const r = job.row.record;
    if (r.preset_id === null || r.preset_id === undefined) continue;
    const steps = bundleOfStep(r.preset_id);
    for (const [taskId, placed] of Object.entries(r.step_keys ?? {})) {
      const bundle = steps.get(placed.key);
      if (bundle !== undefined) out.set(`${job.key}\n${taskId}`, bundle);
    }
  }
  return out;
}

function bundleNames(hub: Hub): Map<number, string> {
  try {
    const rows = hub.db.prepare("SELECT id, record FROM bundles").all() as { id: number; record: string }[];
    return new Map(rows.map((r) => [r.id, parseJson<{ name?: string }>(r.record, {}).name ?? ""]));
  } catch {
    return new Map();
  }
}

function presetNames(hub: Hub): Map<number, string> {
  try {
    const rows = hub.db.prepare("SELECT id, record FROM presets").all() as { id: number; record: string }[];
    return new Map(rows.map((r) => [r.id, parseJson<{ name?: string }>(r.record, {}).name ?? ""]));
  } catch {
    return new Map();
  }
}

/**
 * A preset's quote advice, as its history gives it: the quote against what its finished jobs (a minute
 * or more of work) usually take, at the caller's rate.
 */
function presetNudge(hub: Hub, userId: number, presetId: number, jobs: Iterable<JobEntry>): QuoteNudge | null {
  let preset;
  try {
    preset = findPreset(hub, userId, presetId);
  } catch {
    return null;
  }
  const times: number[] = [];
  for (const job of jobs) {
    if (job.row.record.preset_id !== presetId || job.row.record.completed_at === null) continue;
    const seconds = jobFigures(hub, job.board, job.row, userId).job.totals.actual_seconds ?? 0;
    if (seconds >= 60) times.push(seconds);
  }
  const rate = settingsOf(hub, userId).hourly_rate;
  return quoteNudge(preset.quote, median(times), typeof rate === "number" ? rate : null, preset.prices_hidden);
}

/**
 * The report for a filter (already checked and in its normal form), in the zone. Unknown presets,
 * bundles and boards are 404s so a stale dashboard says what it lost rather than showing nothing.
 */
export function reportAnswer(hub: Hub, userId: number, filter: ReportFilter, zone: string): Report {
  const span = reportSpan(filter, zonedDay(zone, hub.clock.now()));
  const jobs = reachableJobs(hub, userId);
  const presets = presetNames(hub);
  const bundles = bundleNames(hub);
  for (const id of filter.preset_ids ?? []) if (!presets.has(Number(id))) throw notFound("That preset doesn't exist.");
  for (const id of filter.bundle_ids ?? []) if (!bundles.has(Number(id))) throw notFound("That bundle doesn't exist.");
  const reachable = new Set(userBoards(hub, userId, true).map((b) => `${b.connection_id}:${b.id}`));
  const boardKeys = (filter.boards ?? []).map((b) => `${b.connection_id}:${b.board_id}`);
  for (const key of boardKeys) if (!reachable.has(key)) throw notFound("That board doesn't exist.");

  // Jobs narrowed by preset and change reason; with either set, only those jobs' time counts.
  const presetSet = filter.preset_ids?.length ? new Set(filter.preset_ids.map(Number)) : null;
  const tagSet = filter.tags?.length ? new Set(filter.tags) : null;
  const bundleSet = filter.bundle_ids?.length ? new Set(filter.bundle_ids.map(Number)) : null;
  const boardSet = boardKeys.length ? new Set(boardKeys) : null;
  const statusSet = filter.status?.length ? new Set(filter.status.map((status) => statusCodes[status])) : null;
  const jobKept = (job: JobEntry): boolean =>
    (!presetSet || (job.row.record.preset_id !== null && presetSet.has(job.row.record.preset_id))) &&
    (!tagSet || (!!job.row.record.note?.tag && tagSet.has(job.row.record.note.tag))) &&
    (!boardSet || boardSet.has(job.key));
  const jobsOnly = presetSet !== null || tagSet !== null || bundleSet !== null;
  const taskBundle = bundleTasks(hub, userId, jobs.values());

  const fromMs = span ? dayStartIn(zone, span[0]) : -Infinity;
  const toMs = span ? dayStartIn(zone, span[1] + 1) : Infinity;
  const { rows, cards } = startRows(
    hub,
    userId,
    Number.isFinite(fromMs) ? fromMs : Number.MIN_SAFE_INTEGER,
    Number.isFinite(toMs) ? toMs : Number.MAX_SAFE_INTEGER,
  );

  const days = new Map<number, number>();
  const byBoard = new Map<string, { name: string; worked: number; entries: number }>();
  const byBundle = new Map<number, { worked: number; entries: number }>();
  const byJob = new Map<string, number>();
  let worked = 0;
  let travel = 0;
  let entries = 0;
  for (const [startedAt, card, status, rowWorked, rowTravel] of rows) {
    if (statusSet && !statusSet.has(status)) continue;
    const r = cards.get(card)!;
    if (boardSet && (r.board_key === null || !boardSet.has(r.board_key))) continue;
    const job = r.board_key === null ? undefined : jobs.get(r.board_key);
    if (jobsOnly && (!job || !jobKept(job))) continue;
    const bundle = r.board_key !== null && r.task_id !== null ? taskBundle.get(`${r.board_key}\n${r.task_id}`) : undefined;
    if (bundleSet && (bundle === undefined || !bundleSet.has(bundle))) continue;
    worked += rowWorked;
    travel += rowTravel;
    entries += 1;
    const day = zonedDay(zone, startedAt);
    days.set(day, (days.get(day) ?? 0) + rowWorked);
    if (r.board_key !== null) {
      const b = byBoard.get(r.board_key) ?? { name: r.board_name ?? "", worked: 0, entries: 0 };
      b.worked += rowWorked;
      b.entries += 1;
      byBoard.set(r.board_key, b);
    }
    if (bundle !== undefined) {
      const b = byBundle.get(bundle) ?? { worked: 0, entries: 0 };
      b.worked += rowWorked;
      b.entries += 1;
      byBundle.set(bundle, b);
    }
    if (job) byJob.set(job.key, (byJob.get(job.key) ?? 0) + rowWorked);
  }

  // The report's jobs: those with time in it, and those made in its range (a job not begun yet counts).
  const inRange = (at: number) => at >= fromMs && at < toMs;
  const shown = [...jobs.values()]
    .filter((job) => jobKept(job) && (byJob.has(job.key) || (!bundleSet && !statusSet && inRange(job.row.record.created_at ?? 0))))
    .sort((a, b) => (a.row.record.created_at ?? 0) - (b.row.record.created_at ?? 0) || a.board.seq - b.board.seq);

  const settings = settingsOf(hub, userId);
  let currency = settings.currency ?? "GBP";
  const jobList: ReportJob[] = [];
  const presetRows = new Map<number, { worked: number; jobs: number }>();
  let allotted = 0;
  let over = 0;
  let quoteCents: number | null = null;
  let valueCents: number | null = null;
  let quotedWorked = 0;
  const finished: number[] = [];
  for (const entry of shown) {
    const { job } = jobFigures(hub, entry.board, entry.row, userId);
    currency = job.currency ?? currency;
    const t = {
      actual_seconds: job.totals.actual_seconds ?? 0,
      allotted_minutes: job.totals.allotted_minutes ?? 0,
      over_seconds: job.totals.over_seconds ?? 0,
      value: job.totals.value,
    };
    jobList.push({
      connection_id: job.connection_id,
      board_id: job.board_id,
      name: job.name,
      preset_name: job.preset_name,
      created_at: entry.row.record.created_at,
      completed_at: job.completed_at,
      note: job.note ? { body: job.note.body, tag: job.note.tag } : null,
      quote: job.quote,
      totals: t,
    });
    allotted += t.allotted_minutes;
    over += t.over_seconds;
    if (job.quote !== null) {
      quoteCents = (quoteCents ?? 0) + moneyCents(job.quote);
      quotedWorked += t.actual_seconds;
    }
    if (t.value !== null) valueCents = (valueCents ?? 0) + moneyCents(t.value);
    if (job.completed_at !== null && t.actual_seconds >= 60) finished.push(t.actual_seconds);
    const presetId = entry.row.record.preset_id;
    if (presetId !== null && presetId !== undefined && presets.has(presetId)) {
      const p = presetRows.get(presetId) ?? { worked: 0, jobs: 0 };
      p.worked += byJob.get(entry.key) ?? 0;
      p.jobs += 1;
      presetRows.set(presetId, p);
    }
  }

  const byWorked = <T extends { worked_seconds: number }>(a: T, b: T) => b.worked_seconds - a.worked_seconds;
  return {
    from: span ? dayKey(span[0]) : null,
    to: span ? dayKey(span[1]) : null,
    totals: {
      worked_seconds: worked,
      travel_seconds: travel,
      entries,
      jobs: jobList.length,
      usual_seconds: median(finished),
      allotted_minutes: allotted,
      over_seconds: over,
      quote_total: quoteCents === null ? null : fromCents(quoteCents),
      actual_value: valueCents === null ? null : fromCents(valueCents),
      effective_hourly_rate: quoteCents !== null && quotedWorked > 0 ? Math.round(quoteCents / (quotedWorked / 3600)) / 100 : null,
      currency,
    },
    jobs: jobList,
    days: [...days].sort(([a], [b]) => a - b).map(([day, seconds]) => ({ key: dayKey(day), worked_seconds: seconds })),
    boards: [...byBoard]
      .map(([key, b]) => {
        const at = key.indexOf(":");
        return { connection_id: key.slice(0, at), board_id: key.slice(at + 1), board_name: b.name, worked_seconds: b.worked, entries: b.entries };
      })
      .sort(byWorked),
    presets: [...presetRows]
      .map(([id, p]) => ({
        preset_id: id,
        name: presets.get(id) ?? "",
        worked_seconds: p.worked,
        jobs: p.jobs,
        nudge: presetNudge(hub, userId, id, jobs.values()),
      }))
      .sort(byWorked),
    bundles: [...byBundle].map(([id, b]) => ({ bundle_id: id, name: bundles.get(id) ?? "", worked_seconds: b.worked, entries: b.entries })).sort(byWorked),
  };
}
