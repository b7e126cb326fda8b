// What a run's receipt does and holds: each line's typed note and minutes, what became of it (billed,
// discarded), its error; keeping or billing the open lines, converting one, discarding one or all.
import { useState } from "react";
import { errorText } from "../../core/hub/errorText.ts";
import type { Session } from "../../core/hub/records.ts";
import { workedSeconds } from "../../core/model/worked.ts";
import { ask, showToast } from "../../core/toast/store.ts";
import { ledgerDeps } from "../deps.ts";
import { receiptTexts as T } from "../texts.ts";
import { convertSession, keepOrBill } from "./finish.ts";
import { isTimeOnly, runBilledText, runGroups, type LeaveKind, type LineOutcome } from "./model.ts";
import { refetchSessions } from "./parts.tsx";

export function useRunActions({ lines, leave, changed }: { lines: Session[]; leave: (kind: LeaveKind) => void; changed: (session: Session) => void }) {
  const [notes, setNotes] = useState<Record<number, string>>({});
  const [minutes, setMinutes] = useState<Record<number, string>>({});
  const [outcomes, setOutcomes] = useState<Record<number, LineOutcome>>({});
  const [errors, setErrors] = useState<Record<number, string>>({});
  const [action, setAction] = useState<"keep" | "bill" | null>(null);
  const [converting, setConverting] = useState<number | null>(null);
  const local = { outcomes, minutes };
  const groups = runGroups(lines, local);
  const { visible, open, allTimeOnly, billable } = groups;

  const finish = async (bill: boolean) => {
    setAction(bill ? "bill" : "keep");
    setErrors({});
    const toBill = billable;
    const openBefore = open.length;
    const leaves = await keepOrBill({
      edits: open.map((line) => ({ line, note: notes[line.id], minutes: minutes[line.id] })),
      changed,
      bill: bill ? toBill : null,
      timeOnly: allTimeOnly,
      billed: ({ billed, failed }) => {
        setOutcomes((o) => ({ ...o, ...Object.fromEntries([...billed.keys()].map((id) => [id, "billed" as const])) }));
        const k = billed.size;
        if (failed.size > 0) {
          setErrors(Object.fromEntries(failed));
          const first = toBill.find((l) => failed.has(l.id));
          showToast("error", k > 0 ? T.runPartlyBilled(k, toBill.length) : (first && failed.get(first.id)) || T.billingFailed);
          return false;
        }
        showToast("success", runBilledText(k, openBefore));
        return true;
      },
    });
    setAction(null);
    if (leaves) leave("kept");
  };

  const convert = async (line: Session) => {
    setConverting(line.id);
    const answer = await convertSession(line);
    if (answer) {
      setMinutes(({ [line.id]: _dropped, ...rest }) => rest);
      setErrors(({ [line.id]: _cleared, ...rest }) => rest);
      changed(answer);
    }
    setConverting(null);
  };

  const discardAll = () => {
    const targets = open;
    const worked = targets.reduce((sum, l) => sum + workedSeconds(l), 0);
    const one = targets.length === 1;
    ask({
      title: one ? T.discardLineTitle : T.discardAllTitle(targets.length),
      body: T.discardAllBody(worked, targets.length),
      confirmLabel: one ? T.discard : T.discardAllButton,
      danger: true,
      onConfirm: async () => {
        setAction("keep");
        const gone: Record<number, LineOutcome> = {};
        try {
          for (const line of targets) {
            await ledgerDeps().hub().discardSession(line.id);
            gone[line.id] = "discarded";
          }
        } catch (error) {
          setOutcomes((o) => ({ ...o, ...gone }));
          showToast("error", errorText(error));
          setAction(null);
          void refetchSessions();
          return;
        }
        setOutcomes((o) => ({ ...o, ...gone }));
        void refetchSessions();
        showToast("info", T.linesDiscarded(targets.length));
        setAction(null);
        leave(targets.length === visible.length ? "discarded" : "kept");
      },
    });
  };

  const discardOne = (line: Session) => {
    ask({
      title: T.discardLineTitle,
      body: T.discardOneBody(workedSeconds(line), line.task_title, isTimeOnly(line)),
      confirmLabel: T.discard,
      danger: true,
      onConfirm: async () => {
        try {
          await ledgerDeps().hub().discardSession(line.id);
        } catch (error) {
          showToast("error", errorText(error));
          return;
        }
        setOutcomes((o) => ({ ...o, [line.id]: "discarded" }));
        void refetchSessions();
        if (open.length === 1 && open[0].id === line.id) leave(visible.length === 1 ? "discarded" : "kept");
      },
    });
  };

  return {
    notes,
    setNotes,
    minutes,
    setMinutes,
    outcomes,
    errors,
    action,
    converting,
    local,
    groups,
    finish,
    convert,
    discardAll,
    discardOne,
  };
}
