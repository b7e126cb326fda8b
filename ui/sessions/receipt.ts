// The receipt a stop hands on: worked out on the device at once, replaced by the hub's record.
import { currentSettings } from "../core/cache/reads.ts";
import type { Board, Session, UserSettings } from "../core/hub/records.ts";
import { billingLinkOf, boardOfSession, sessionBillsOn, stopFigures } from "../core/model/money.ts";
import { workedSeconds } from "../core/model/worked.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { showToast } from "../core/toast/store.ts";
import { refreshKeys } from "./keys.ts";
import { timerDeps, timerLinks } from "./links.ts";
import { SessionFold, type TimerState } from "./model/index.ts";
import { useSessionsStore, type ReceiptState } from "./store.ts";
import { timerTexts, workedText } from "./texts.ts";

export type { ReceiptState };

export const currentReceipt = (): ReceiptState | null => useSessionsStore.getState().receipt;

const setReceipt = (receipt: ReceiptState | null) => useSessionsStore.getState().setReceipt(receipt);

export function clearReceipt(): void {
  setReceipt(null);
}

/** Whether the receipt on screen is this session's. */
export function receiptIsFor(session: Pick<Session, "id">): boolean {
  return currentReceipt()?.session?.id === session.id;
}

/** The fold of a hub session at one instant. */
export function foldAt(session: Session, now: number): TimerState {
  return SessionFold(session.events, session.work_minutes, now, session.mode, session.rhythm);
}

/** The user's settings, over their defaults. */
export const timerSettings = (): UserSettings => currentSettings(timerDeps().qc);

export const cachedBoards = (): Board[] | undefined => timerDeps().qc.getQueryData<Board[]>(refreshKeys.boards);

export function cachedBoardOf(session: Pick<Session, "connection_id" | "board_id">): Board | undefined {
  const boards = cachedBoards();
  return boards && boardOfSession(session, boards);
}

/**
 * Whether stopping the session makes it "unbilled": by its board in the cached boards list (a link
 * and not time only); with no list cached, by whether the session carries billing; a list that
 * lacks the board means it does not bill.
 */
export function sessionBills(session: Session): boolean {
  return sessionBillsOn(session, cachedBoards());
}

/**
 * The receipt of a stop at `at`, before the hub has answered: the figures the hub stores, worked out
 * by the same rule (`stopFigures`) at the session's billing rate. Time kept as time has no amount.
 */
export function localReceipt(session: Session, events: Session["events"], at: number): Session {
  const state = SessionFold(events, session.work_minutes, at, session.mode, session.rhythm);
  const bills = sessionBills(session);
  const figures = stopFigures(state, session, billingLinkOf(cachedBoardOf(session)), timerSettings());
  return {
    ...session,
    ...figures,
    amount: bills ? figures.amount : null,
    events,
    ended_at: at,
    interruptions: state.interruptions,
    status: bills ? "unbilled" : "tracked",
  };
}

/** Shows the receipt of a stopped session, with the other sessions of its run once they are read. */
export async function showSessionReceipt(session: Session): Promise<void> {
  if (session.run_id === null || session.run_id === undefined) {
    setReceipt({ session, pending: false });
    return;
  }
  setReceipt({ session, pending: true });
  let run: Session[] = [session];
  try {
    const listed = (await timerDeps().hub().runSessions(session.run_id)).filter((s) => s.status !== "discarded");
    if (listed.some((s) => s.id === session.id)) run = listed;
  } catch {
    showToast("info", timerTexts.runUnreadable);
  }
  if (receiptIsFor(session)) setReceipt({ session, run, pending: false });
}

/** Files a receipt still on screen: it is in the Ledger, and the toast says so. */
export function fileOpenReceipt(receipt: ReceiptState | null = currentReceipt()): void {
  if (!receipt?.session) return;
  const s = receipt.session;
  showToast("success", timerTexts.filedInLedger(s.task_title, workedText(workedSeconds(s))), {
    label: timerTexts.ledger,
    run: () => useUiStore.getState().go("ledger"),
  });
  setReceipt(null);
}

/** Shows the Focus screen for a session, in its board's space, unless the user stays on the board. */
export function routeToSession(session: Session | null): void {
  if (!session) return;
  const ui = useUiStore.getState();
  const spaceId = cachedBoardOf(session)?.shared?.workspace_id;
  if (spaceId !== undefined && spaceId !== null && spaceId !== ui.spaceId) timerLinks().switchSpace(spaceId);
  const now = useUiStore.getState();
  if (now.route === "board" && now.stayOnBoard[`${session.connection_id}:${session.board_id}`]) return;
  now.go("focus");
}
