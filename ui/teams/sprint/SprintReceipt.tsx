// The sprint's receipt: "Sprint done" or "Sprint ended", each card with its time, the total against
// the budget or the allotted times, and Done.
import { Button, Dialog } from "../../core/kit/index.ts";
import { formatDuration } from "../../sessions/model/index.ts";
import { cardKey, receiptNote, receiptSummary } from "./rules.ts";
import { useSprintStore } from "./store.ts";
import { sprintTexts as t } from "./texts.ts";

export function SprintReceipt() {
  const receipt = useSprintStore((s) => s.receipt);
  const clear = () => useSprintStore.getState().set({ receipt: null });
  const summary = receipt ? receiptSummary(receipt) : null;
  return (
    <Dialog open={!!receipt} onClose={clear} width={460} title={summary?.title ?? ""} description={summary?.description}>
      {receipt && summary && (
        <div className="flex flex-col gap-3" data-testid="sprint-receipt">
          <ul className="flex max-h-[320px] flex-col overflow-y-auto">
            {receipt.cards.map((card) => (
              <li key={cardKey(card)} className="flex items-center gap-2 px-1 py-1.5 text-[13px]" data-testid="sprint-receipt-row">
                <div className="min-w-0 flex-1">
                  <div className="truncate text-fg">{card.task_title}</div>
                  <div className="truncate text-[11.5px] text-fg-3">
                    {card.board_name}
                    {receiptNote(card)}
                  </div>
                </div>
                <span className="tnum text-[12.5px] text-fg-2">{card.seconds > 0 ? formatDuration(card.seconds) : t.noTime}</span>
              </li>
            ))}
            <li className="flex items-center gap-2 border-t border-line px-1 pt-2 text-[13px]">
              <span className="flex-1 font-medium text-fg">{t.total}</span>
              {summary.totalNote && <span className="text-[12px] text-fg-3">{summary.totalNote}</span>}
              <span className="tnum font-medium text-fg" data-testid="sprint-receipt-total">
                {summary.total}
              </span>
            </li>
          </ul>
          <div className="flex justify-end">
            <Button variant="primary" size="sm" onClick={clear} autoFocus>
              {t.done}
            </Button>
          </div>
        </div>
      )}
    </Dialog>
  );
}
