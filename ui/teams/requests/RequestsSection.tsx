// The Team screen's Requests section: what the user asked of teammates, with its state, and the
// sender's Withdraw, Move up/down and Remove while a request is open.
import { errorText } from "../../core/hub/errorText.ts";
import { Button, SectionLabel, Spinner } from "../../core/kit/index.ts";
import { nameInitials } from "../../core/spaces/model.ts";
import { useCanManageRequests } from "../../core/spaces/hooks.ts";
import { editRequestQueue, withdrawRequest } from "./actions.ts";
import { useRequests } from "./hooks.ts";
import { inboxOpen, itemsOf, localTime, requestStatusText, sentOpen, upperFirst, type TaskRequest } from "./model.ts";
import { requestTexts as t } from "./texts.ts";

export function RequestsSection({ workspaceId }: { workspaceId: number }) {
  const sent = useRequests(workspaceId, "sent");
  const mayAsk = useCanManageRequests(workspaceId);
  const list = sent.data ?? [];
  if (!mayAsk && list.length === 0) return null;
  const open = list.filter(sentOpen).length;
  return (
    <section className="flex flex-col gap-2" aria-label={t.requests} data-testid="requests-section">
      <SectionLabel right={open > 0 ? <span className="text-[12px] text-fg-3">{t.openCount(open)}</span> : undefined}>{t.requests}</SectionLabel>
      {sent.isPending ? (
        <Spinner />
      ) : sent.isError && list.length === 0 ? (
        <div className="flex items-center gap-2 text-[12.5px] text-fg-2">
          <span>{errorText(sent.error)}</span>
          <Button size="sm" onClick={() => void sent.refetch()}>
            Retry
          </Button>
        </div>
      ) : list.length === 0 ? (
        <p className="text-[12.5px] text-fg-3">{t.nothingAsked}</p>
      ) : (
        <ul className="flex flex-col gap-2">
          {list.map((r) => (
            <SentRequest key={r.id} request={r} />
          ))}
        </ul>
      )}
    </section>
  );
}

function SentRequest({ request: r }: { request: TaskRequest }) {
  const items = itemsOf(r);
  const queue = (r.items?.length ?? 0) > 1;
  const closed = !sentOpen(r);
  const pending = items.filter((i) => i.status === "pending");
  const move = (id: number, by: -1 | 1) => {
    const order = pending.map((i) => i.id);
    const at = order.indexOf(id);
    const to = at + by;
    if (at < 0 || to < 0 || to >= order.length) return;
    [order[at], order[to]] = [order[to], order[at]];
    void editRequestQueue(r, { order });
  };
  return (
    <li className="flex gap-3 rounded-xl bg-raised p-3" data-testid="sent-request">
      <span
        aria-hidden
        className={`flex h-[32px] w-[32px] shrink-0 items-center justify-center rounded-full bg-surface text-[12px] ${closed ? "opacity-40" : ""}`}
      >
        {nameInitials(r.to.name)}
      </span>
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        <span className="text-[13px] text-fg">{queue ? t.nTasks(r.to.name, items.length) : t.oneTask(r.to.name, r.task_title, r.board_name)}</span>
        <span className="text-[12px] text-fg-2" data-testid="request-status">
          {upperFirst(requestStatusText(r))}
          {r.answer_note ? ` · “${r.answer_note}”` : ""}
          {t.askedAt(localTime(r.created_at))}
        </span>
        {queue && (
          <ol className="flex flex-col gap-0.5">
            {items.map((item, i) => (
              <li key={item.id} className="flex items-center gap-2 text-[12.5px] text-fg-2">
                <span className="tnum w-5 text-right text-fg-3">{i + 1}</span>
                <span className={`min-w-0 flex-1 truncate ${item.status === "done" ? "line-through" : ""}`}>
                  {item.task_title}
                  {item.note ? ` · ${item.note}` : ""}
                </span>
                <span className="text-fg-3">{t.itemState[item.status] ?? item.status}</span>
                {item.status === "pending" && inboxOpen(r) && (
                  <>
                    <Button size="sm" variant="ghost" onClick={() => move(item.id, -1)}>
                      {t.moveUp}
                    </Button>
                    <Button size="sm" variant="ghost" onClick={() => move(item.id, 1)}>
                      {t.moveDown}
                    </Button>
                    <Button size="sm" variant="ghost" onClick={() => void editRequestQueue(r, { remove: [item.id] })}>
                      {t.removeFromQueue}
                    </Button>
                  </>
                )}
              </li>
            ))}
          </ol>
        )}
      </div>
      {sentOpen(r) && (
        <Button size="sm" variant="ghost" onClick={() => void withdrawRequest(r)}>
          {t.withdraw}
        </Button>
      )}
    </li>
  );
}
