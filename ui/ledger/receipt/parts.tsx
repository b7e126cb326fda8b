// Small pieces the receipts share: a figure row with its dotted leader, the info box, the time of day,
// and the cached records the receipt reads (boards, workspaces, settings).
import type { ReactNode } from "react";
import { currentSettings } from "../../core/cache/reads.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Board, Session, UserSettings, Workspace } from "../../core/hub/records.ts";
import { classNames } from "../../core/kit/index.ts";
import { ledgerDeps } from "../deps.ts";
import { boardOfSession } from "../model/billing.ts";

export function FigureRow({ label, tag, value, className }: { label: ReactNode; tag?: ReactNode; value: ReactNode; className?: string }) {
  return (
    <div className={classNames("flex items-baseline gap-2 text-[12.5px]", className)}>
      <span className="text-fg-2">{label}</span>
      {tag && <span className="rounded bg-raised px-1.5 text-[10.5px] text-fg-3">{tag}</span>}
      <span aria-hidden className="min-w-4 flex-1 border-b border-dotted border-line" />
      <span className="tnum shrink-0 text-fg">{value}</span>
    </div>
  );
}

export const timeOfDay = (ms: number) => new Intl.DateTimeFormat(undefined, { hour: "2-digit", minute: "2-digit" }).format(new Date(ms));

export function InfoBox({ children }: { children: ReactNode }) {
  return (
    <div role="status" className="rounded-[10px] border border-line bg-raised px-3 py-2 text-[12px] text-fg-2">
      {children}
    </div>
  );
}

export const cachedBoards = (): Board[] | undefined => ledgerDeps().qc.getQueryData<Board[]>(queryKeys.boards);

export const boardOf = (session: Pick<Session, "connection_id" | "board_id">): Board | undefined => {
  const boards = cachedBoards();
  return boards ? boardOfSession(session, boards) : undefined;
};

export const cachedWorkspaces = (): Workspace[] => ledgerDeps().qc.getQueryData<Workspace[]>(queryKeys.workspaces) ?? [];

export const settingsNow = (): UserSettings => currentSettings(ledgerDeps().qc);

export const refetchSessions = () => ledgerDeps().qc.invalidateQueries({ queryKey: ["sessions"] });
