// Keeping and billing from a receipt, the one flow behind a session's receipt and a run's: the lines'
// edits go to the hub one after another, anything the receipt does in between (closing the task),
// then the lines are sent to billing or kept for later. A failure leaves the receipt on screen. Also
// the receipts' one convert of a line between money and time.
import { errorText } from "../../core/hub/errorText.ts";
import type { Session } from "../../core/hub/records.ts";
import { showToast } from "../../core/toast/store.ts";
import { ledgerDeps } from "../deps.ts";
import { receiptTexts as T } from "../texts.ts";
import { otherSide } from "../model/ledger.ts";
import { editBody } from "./model.ts";
import { refetchSessions } from "./parts.tsx";

/** A line with the texts typed into it (undefined: untouched). */
export interface LineEdit {
  line: Session;
  note?: string;
  minutes?: string;
}

/** What one send to billing did, line by line. */
export interface BillingOutcome {
  /** The lines the hub billed, each with the invoice it went on. */
  billed: Map<number, string | null>;
  /** The lines it did not bill, each with the hub's reason ("Billing failed." when it gave none). */
  failed: Map<number, string>;
}

export interface KeepOrBill {
  edits: readonly LineEdit[];
  /** Hands on each record the hub answers. */
  changed: (session: Session) => void;
  /** Runs after the edits are saved, before billing or keeping (the session receipt closes its task). */
  afterEdits?: () => Promise<void>;
  /** The lines to send to billing, or null to keep them for later. */
  bill: readonly Session[] | null;
  /** Kept time is all time only: the keep toast says it waits under Tracked. */
  timeOnly: boolean;
  /** Reports a send to billing; false keeps the receipt on screen. */
  billed: (outcome: BillingOutcome) => boolean;
}

async function sendToBilling(lines: readonly Session[]): Promise<BillingOutcome> {
  const results = await ledgerDeps()
    .hub()
    .sendToBilling(lines.map((l) => l.id));
  const outcome: BillingOutcome = { billed: new Map(), failed: new Map() };
  for (const line of lines) {
    const result = results.find((r) => r.session_id === line.id);
    if (result?.ok) outcome.billed.set(line.id, result.invoice_id ?? null);
    else outcome.failed.set(line.id, result?.error || T.billingFailed);
  }
  return outcome;
}

/** Keeps or bills a receipt's lines; answers whether the receipt leaves (as kept). */
export async function keepOrBill(flow: KeepOrBill): Promise<boolean> {
  const { hub } = ledgerDeps();
  try {
    for (const { line, note, minutes } of flow.edits) {
      const body = editBody(line, note, minutes);
      if (body) flow.changed(await hub().updateSession(line.id, body));
    }
    await flow.afterEdits?.();
    let leaves = true;
    if (flow.bill) leaves = flow.billed(await sendToBilling(flow.bill));
    else showToast("info", flow.timeOnly ? T.keptTimeOnly : T.keptForLater);
    void refetchSessions();
    return leaves;
  } catch (error) {
    showToast("error", errorText(error));
    return false;
  }
}

/**
 * Converts a receipt's session between money and time. Answers the hub's new record, or null after a
 * toast saying why it did not convert.
 */
export async function convertSession(session: Session): Promise<Session | null> {
  try {
    const answer = await ledgerDeps()
      .hub()
      .updateSession(session.id, { status: otherSide(session.status === "tracked" ? "tracked" : "unbilled") });
    void refetchSessions();
    return answer;
  } catch (error) {
    showToast("error", errorText(error));
    return null;
  }
}
