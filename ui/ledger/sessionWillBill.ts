// Whether a stop makes a session "unbilled", by the boards list given or else the cached one.
import { queryKeys } from "../core/cache/queryKeys.ts";
import type { Board, Session } from "../core/hub/records.ts";
import { ledgerDeps } from "./deps.ts";
import { sessionBillsOn } from "./model/billing.ts";

export function sessionWillBill(session: Pick<Session, "connection_id" | "board_id" | "billing">, boards?: readonly Board[] | null): boolean {
  const list = boards ?? ledgerDeps().qc.getQueryData<Board[]>(queryKeys.boards);
  return sessionBillsOn(session, list);
}
