// Why a board's time is not billed, as a small label with the longer reason on hover.
import type { Board } from "../core/hub/records.ts";
import { notBilledReason } from "./model/billing.ts";
import { notBilledBadgeTexts } from "./model/texts.ts";
import type { NotBilledReason } from "./model/texts.ts";

export function NotBilledBadge({
  reason,
  board,
  kind = null,
}: {
  /** The reason itself; else worked out from the board and the session's kind. */
  reason?: NotBilledReason;
  board?: (Pick<Board, "link" | "time_only"> & { job?: Board["job"] }) | null;
  kind?: string | null;
}) {
  const why = reason ?? notBilledReason(board, kind);
  const text = notBilledBadgeTexts[why];
  return (
    <span className="inline-flex items-center rounded-full bg-raised px-2 py-0.5 text-[11.5px] text-fg-3" title={text.title} data-not-billed={why}>
      {text.label}
    </span>
  );
}
