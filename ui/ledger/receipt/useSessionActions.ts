// What a session's receipt does: converts it between billed and tracked, keeps or bills it (closing
// its task first when asked), discards it, and takes the user to link its board to a client.
import { useState } from "react";
import { refreshDoing } from "../../core/cache/reads.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Session } from "../../core/hub/records.ts";
import { workedSeconds } from "../../core/model/worked.ts";
import { boardKeyOf } from "../../core/spaces/model.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { ask, showToast } from "../../core/toast/store.ts";
import { ledgerDeps } from "../deps.ts";
import { useLedgerStore } from "../store.ts";
import { receiptTexts as T } from "../texts.ts";
import { convertSession, keepOrBill } from "./finish.ts";
import { isTimeOnly, type LeaveKind } from "./model.ts";
import { boardOf, refetchSessions } from "./parts.tsx";

type Action = "convert" | "keep" | "bill" | "discard" | null;

export interface SessionActionsProps {
  session: Session;
  leave: (kind: LeaveKind) => void;
  changed: (session: Session) => void;
  /** What the user typed: the note and the billable minutes. */
  note: string;
  minutesText: string;
  closeTask: boolean;
  /** The hub's new record of the session after a conversion: the minutes field takes its count. */
  minutesAnswered: (answer: Session) => void;
}

export function useSessionActions({ session, leave, changed, note, minutesText, closeTask, minutesAnswered }: SessionActionsProps) {
  const [action, setAction] = useState<Action>(null);
  const board = boardOf(session);
  const timeOnly = isTimeOnly(session);
  const worked = workedSeconds(session);

  const convert = async () => {
    setAction("convert");
    const answer = await convertSession(session);
    if (answer) minutesAnswered(answer);
    setAction(null);
  };

  // A failed close of the task does not stop keeping or billing.
  const closeTheTask = async () => {
    if (!closeTask || session.connection_id === null || !session.board_id || !session.task_id) return;
    const { hub, qc } = ledgerDeps();
    const connection = String(session.connection_id);
    try {
      await hub().completeTask(connection, session.board_id, session.task_id);
      await ledgerDeps().taskClosed({ connection_id: connection, board_id: session.board_id, task_id: session.task_id, provider: board?.provider ?? null });
      void qc.invalidateQueries({ queryKey: queryKeys.tasks(connection, session.board_id) });
      void refreshDoing(qc);
    } catch (error) {
      showToast("error", T.closeFailed(errorText(error)));
    }
  };

  const finish = async (bill: boolean) => {
    setAction(bill ? "bill" : "keep");
    const leaves = await keepOrBill({
      edits: [{ line: session, note, minutes: minutesText }],
      changed,
      afterEdits: closeTheTask,
      bill: bill ? [session] : null,
      timeOnly,
      billed: ({ billed, failed }) => {
        const failure = failed.get(session.id);
        if (failure !== undefined) {
          showToast("error", failure);
          return false;
        }
        showToast("success", T.billedTo(session.billing?.client_name, billed.get(session.id)));
        return true;
      },
    });
    setAction(null);
    if (leaves) leave("kept");
  };

  const discard = () => {
    ask({
      title: T.discardTitle,
      body: T.discardBody(worked, session.task_title, timeOnly),
      confirmLabel: T.discard,
      danger: true,
      onConfirm: async () => {
        setAction("discard");
        try {
          await ledgerDeps().hub().discardSession(session.id);
          showToast("info", T.discarded);
          void refetchSessions();
          setAction(null);
          leave("discarded");
        } catch (error) {
          showToast("error", errorText(error));
          setAction(null);
        }
      },
    });
  };

  const linkToClient = () => {
    useLedgerStore.getState().setLinkTarget(boardKeyOf(board ?? { connection_id: String(session.connection_id), id: session.board_id ?? "" }));
    useUiStore.getState().go("connections");
  };

  return { action, convert, finish, discard, linkToClient };
}
