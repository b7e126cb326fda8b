// Converting many tracked entries to money at once (three at a time, outside the write runner,
// each failure kept against its entry), the week's split, and undoing a conversion.
import type { QueryClient } from "@tanstack/react-query";
import { create } from "zustand";
import { withWriteKeys, writeKeys } from "../../core/cache/writeKeys.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Board, Session } from "../../core/hub/records.ts";
import { workedSeconds } from "../../core/model/worked.ts";
import { ask, showToast } from "../../core/toast/store.ts";
import { formatDuration } from "../../sessions/model/index.ts";
import { forgetConverted, readConverted, rememberConverted } from "../converted.ts";
import { ledgerDeps } from "../deps.ts";
import { boardOfSession, canConvertOnBoard } from "../model/billing.ts";
import { undoableIds } from "../model/ledger.ts";
import { ledgerTexts, trackedTexts as T } from "../texts.ts";
import { insertIntoCached, moveSessions, refetchSides, removeFromCached } from "../move.ts";

export const BULK_WORKERS = 3;

export interface BulkProgress {
  key: string;
  done: number;
  total: number;
}

interface TrackedWork {
  progress: BulkProgress | null;
  /** The key of the undo under way ("<week key>" or "<date>"). */
  undoing: string | null;
  /** Entries a bulk conversion could not convert: id → error text. */
  failures: Record<number, string>;
}

export const useTrackedWork = create<TrackedWork>()(() => ({ progress: null, undoing: null, failures: {} }));

export function resetTrackedWork(): void {
  useTrackedWork.setState({ progress: null, undoing: null, failures: {} });
}

export const trackedBusy = (s: TrackedWork): boolean => s.progress !== null || s.undoing !== null;

export interface BulkOutcome {
  converted: Session[];
  failed: number[];
}

/**
 * Sends each session to Billing, three at a time in order; every success moves at once in the
 * cached lists, every failure keeps its error. Each session's write key is held while it is sent.
 */
export async function convertInBulk(qc: QueryClient, key: string, what: string, sessions: readonly Session[]): Promise<BulkOutcome> {
  const total = sessions.length;
  useTrackedWork.setState({ progress: { key, done: 0, total } });
  const queue = [...sessions];
  const converted: Session[] = [];
  const failures: Record<number, string> = {};
  const hub = ledgerDeps().hub();
  const worker = async () => {
    for (let next = queue.shift(); next; next = queue.shift()) {
      const session = next;
      try {
        const answer = await withWriteKeys(writeKeys.session(session.id), () => hub.updateSession(session.id, { status: "unbilled" }), ledgerTexts.converting);
        removeFromCached(qc, "tracked", [session.id]);
        insertIntoCached(qc, "unbilled", [answer]);
        converted.push(answer);
      } catch (error) {
        failures[session.id] = errorText(error);
      }
      useTrackedWork.setState((s) => (s.progress?.key === key ? { progress: { ...s.progress, done: s.progress.done + 1 } } : s));
    }
  };
  await Promise.all(Array.from({ length: Math.min(BULK_WORKERS, total) }, worker));

  useTrackedWork.setState((s) => {
    const marks = { ...s.failures };
    for (const session of sessions) delete marks[session.id];
    return { failures: { ...marks, ...failures }, progress: null };
  });
  refetchSides(qc);
  rememberConverted(converted);

  const failed = Object.keys(failures).map(Number);
  if (converted.length > 0) {
    // Undo moves back what was converted, in the order it was asked for.
    const order = new Map(sessions.map((s, i) => [s.id, i]));
    const back = [...converted].sort((a, b) => order.get(a.id)! - order.get(b.id)!);
    showToast("success", T.converted(converted.length, what), {
      label: ledgerTexts.undo,
      run: () => void moveSessions(qc, { sessions: back, to: "tracked", show: back, label: ledgerTexts.movingBack, failure: T.cantMoveBackN(back.length) }),
    });
  }
  if (failed.length > 0) showToast("error", T.notConverted(failed.length, what));
  return { converted, failed };
}

/** Asks before a bulk conversion, then runs it. */
export function askConvert(qc: QueryClient, key: string, what: string, sessions: readonly Session[], extra = ""): void {
  const worked = sessions.reduce((sum, s) => sum + workedSeconds(s), 0);
  ask({
    title: T.confirmTitle(what),
    body: T.confirmBody(sessions.length, formatDuration(worked), extra),
    confirmLabel: T.convertAll,
    onConfirm: () => void convertInBulk(qc, key, what, sessions),
  });
}

export interface WeekSplit {
  notYours: Session[];
  covered: Session[];
  convertible: Session[];
}

export function splitWeek(sessions: readonly Session[], boards: readonly Board[] | undefined): WeekSplit {
  const out: WeekSplit = { notYours: [], covered: [], convertible: [] };
  for (const s of sessions) {
    if (!canConvertOnBoard(boards ? boardOfSession(s, boards) : undefined)) out.notYours.push(s);
    else if (s.covered) out.covered.push(s);
    else out.convertible.push(s);
  }
  return out;
}

/** Reads the week's tracked entries and asks to convert what may be converted; says so when nothing may. */
export async function convertWeek(
  qc: QueryClient,
  week: { key: string; label: string; from: string; to: string },
  zone: string,
  boards: readonly Board[] | undefined,
): Promise<void> {
  let sessions: Session[];
  try {
    sessions = await ledgerDeps().hub().sessions({ status: "tracked", from: week.from, to: week.to, tz: zone });
  } catch (error) {
    showToast("error", errorText(error));
    return;
  }
  const split = splitWeek(sessions, boards);
  if (split.convertible.length === 0) {
    showToast("info", sessions.length > 0 ? T.nothingToConvert(week.label) : T.nothingTimeOnly(week.label));
    return;
  }
  const parts: string[] = [];
  if (split.notYours.length > 0) parts.push(T.otherBills(split.notYours.length));
  if (split.covered.length > 0) parts.push(T.jobPays(split.covered.length));
  askConvert(qc, week.key, T.inLabel(week.label), split.convertible, parts.length > 0 ? T.staysAsTime(parts) : "");
}

/**
 * Moves back what this account converted in a date range and is still waiting under Billing;
 * remembered ids that are no longer unbilled are forgotten.
 */
export async function undoConvert(qc: QueryClient, key: string, from: string, to: string, label: string, zone: string): Promise<void> {
  const remembered = undoableIds(readConverted(), from, to, zone);
  if (remembered.length === 0 || useTrackedWork.getState().undoing !== null) return;
  useTrackedWork.setState({ undoing: key });
  try {
    let unbilled: Session[];
    try {
      unbilled = await ledgerDeps().hub().sessions({ status: "unbilled", from, to, tz: zone });
    } catch (error) {
      showToast("error", errorText(error));
      return;
    }
    const wanted = new Set(remembered);
    const waiting = unbilled.filter((s) => wanted.has(s.id));
    const still = new Set(waiting.map((s) => s.id));
    forgetConverted(remembered.filter((id) => !still.has(id)));
    if (waiting.length === 0) {
      showToast("info", T.nothingWaiting(label));
      return;
    }
    const back = waiting.map((s) => ({ ...s, status: "tracked" as const }));
    await moveSessions(qc, { sessions: waiting, to: "tracked", show: back, label: ledgerTexts.movingBack, failure: T.cantMoveBackLabel(label) });
  } finally {
    useTrackedWork.setState({ undoing: null });
  }
}
