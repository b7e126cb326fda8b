// The requests on the Focus screen: the queue being worked first, then up to three inbox requests.
// Between things (nothing runs, a bell or a break) they offer to start; while timing, to accept,
// put off or decline, and the queue's "Done, start next".
import { useState, type ReactNode } from "react";
import { Button, Surface } from "../../core/kit/index.ts";
import { nameInitials } from "../../core/spaces/model.ts";
import type { Session } from "../../core/hub/records.ts";
import { useActiveSession, useSessionPhase } from "../../sessions/index.ts";
import { sessionStateAt } from "../../sessions/model/index.ts";
import { acceptRequest, declineRequest, deferRequest, nextInRequest, skipRequestItem } from "./actions.ts";
import { useInboxRequests } from "./hooks.ts";
import { bannerRequests, betweenThings, firstName, queueView, requestLimits, type TaskRequest } from "./model.ts";
import { kindTexts, requestTexts as t } from "./texts.ts";

export function RequestBanners() {
  const { requests, active } = useInboxRequests();
  const { data: running } = useActiveSession();
  const session = running ?? null;
  const phase = useSessionPhase(session);
  const between = betweenThings(phase);
  const shown = bannerRequests(requests, active, between);
  if (shown.length === 0) return null;
  return (
    <div className="flex w-full max-w-[560px] flex-col gap-2" data-testid="request-banners">
      {shown.map((r) =>
        r.status === "active" ? (
          <ActiveBanner key={r.id} request={r} session={session} between={between} />
        ) : (
          <InboxBanner key={r.id} request={r} session={session} between={between} phase={phase} />
        ),
      )}
    </div>
  );
}

function Initials({ name }: { name: string }) {
  return (
    <span aria-hidden className="flex h-[32px] w-[32px] shrink-0 items-center justify-center rounded-full bg-raised text-[12px] font-medium text-fg-2">
      {nameInitials(name)}
    </span>
  );
}

function Banner({ request, children }: { request: TaskRequest; children: ReactNode }) {
  return (
    <Surface className="flex gap-3 p-3">
      <Initials name={request.from.name} />
      <div className="flex min-w-0 flex-1 flex-col gap-1.5" role="group" aria-label={request.from.name}>
        {children}
      </div>
    </Surface>
  );
}

/** Runs one action at a time; answers whether one runs. */
function useBusy(): [boolean, (run: () => Promise<unknown>) => void] {
  const [busy, setBusy] = useState(false);
  return [
    busy,
    (run) => {
      if (busy) return;
      setBusy(true);
      void run().finally(() => setBusy(false));
    },
  ];
}

function ActiveBanner({ request, session, between }: { request: TaskRequest; session: Session | null; between: boolean }) {
  const v = queueView(request);
  const first = firstName(request.from.name);
  const [busy, run] = useBusy();
  const [skipping, setSkipping] = useState(false);
  const head = t.queueFrom(first, v.number, v.total);
  const current = v.current?.task_title ?? "";
  const next = v.next?.task_title ?? null;
  const skip = () => {
    setSkipping(true);
    run(() =>
      (v.current ? nextInRequest(request, { skip: true }) : v.next ? skipRequestItem(request, v.next.id) : Promise.resolve(false)).finally(() =>
        setSkipping(false),
      ),
    );
  };
  if (between) {
    return (
      <Banner request={request}>
        <span className="text-[13px] text-fg">{head}</span>
        {v.current && <span className="text-[12.5px] text-fg-2">{t.inHand(current)}</span>}
        <div className="flex flex-wrap gap-2">
          <Button
            variant="primary"
            size="sm"
            disabled={busy}
            title={next ? t.marksDoneStarts(current, next) : t.marksDoneLast(current)}
            onClick={() => run(() => nextInRequest(request))}
          >
            {next ? t.nextInYourQueue(next) : t.finishYourQueue}
          </Button>
          <Button variant="ghost" size="sm" disabled={busy} title={v.current ? t.moveOnWithout(current) : next ? t.leaveOut(next) : undefined} onClick={skip}>
            {skipping ? t.skipping : t.skipThisOne}
          </Button>
        </div>
      </Banner>
    );
  }
  const onCurrent = !!v.current && session?.task_id === v.current.task_id && session?.board_id === v.current.board_id;
  return (
    <Banner request={request}>
      <div className="flex flex-wrap items-center gap-2">
        <span className="text-[13px] text-fg">
          {head}
          {!onCurrent && v.current ? t.waitingOn(current) : ""}
        </span>
        {onCurrent && (
          <Button
            variant="primary"
            size="sm"
            disabled={busy}
            title={next ? t.marksThisStarts(next) : t.marksThisLast}
            onClick={() => run(() => nextInRequest(request))}
          >
            {busy ? t.movingOn : next ? t.doneStartNext : t.doneFinishQueue}
          </Button>
        )}
      </div>
    </Banner>
  );
}

function ReasonForm({
  label,
  max,
  onSubmit,
  onBack,
  back,
}: {
  label: string;
  max: number;
  onSubmit: (reason: string) => void;
  onBack: () => void;
  back: string;
}) {
  const [reason, setReason] = useState("");
  return (
    <form
      className="flex flex-wrap items-center gap-2"
      onSubmit={(e) => {
        e.preventDefault();
        onSubmit(reason);
      }}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.stopPropagation();
          onBack();
        }
      }}
    >
      <input
        autoFocus
        aria-label={t.reason}
        placeholder={t.reason}
        maxLength={max}
        value={reason}
        onChange={(e) => setReason(e.target.value)}
        className="h-7 min-w-0 flex-1 rounded-md bg-raised px-2 text-[12.5px] text-fg outline-none"
      />
      <Button type="submit" size="sm" variant="secondary">
        {label}
      </Button>
      <Button size="sm" variant="ghost" onClick={onBack}>
        {back}
      </Button>
    </form>
  );
}

function InboxBanner({ request, session, between, phase }: { request: TaskRequest; session: Session | null; between: boolean; phase: string | null }) {
  const v = queueView(request);
  const first = firstName(request.from.name);
  const [busy, run] = useBusy();
  const [declining, setDeclining] = useState(false);
  const [skippingItem, setSkippingItem] = useState<number | null>(null);
  const [all, setAll] = useState(false);
  const queue = v.items.length > 1;
  const deferred = request.status === "deferred";
  const head =
    between && deferred
      ? queue
        ? t.nextUpMany(v.pending.length, request.from.name)
        : t.nextUpOne(request.task_title, request.board_name)
      : queue
        ? t.linedUpForYou(request.from.name, v.items.length)
        : t.asksYou(request.from.name, request.task_title, request.board_name);
  const sub = (between && deferred ? t.saidAfterBlock : kindTexts[request.kind]) + (request.note ? ` · “${request.note}”` : "");
  const firstTitle = v.next?.task_title ?? request.task_title;
  const inBreak = phase === "break" || phase === "break_over";
  const block = session && inBreak ? sessionStateAt(session, Date.now()).block + 1 : null;
  const startLabel = block !== null && queue ? t.startBlockOn(block, firstTitle, v.pending.length, first) : t.startOn(firstTitle, first);
  const deferLabel = session
    ? session.mode === "allotted"
      ? t.deferLabel.allotted
      : session.mode === "open"
        ? t.deferLabel.open
        : t.deferLabel.pomodoro
    : null;
  const pending = all ? v.pending : v.pending.slice(0, 4);
  return (
    <Banner request={request}>
      <span className="text-[13px] text-fg">{head}</span>
      <span className="text-[12px] text-fg-3">{sub}</span>
      {queue && (
        <ol className="flex flex-col gap-1">
          {pending.map((item) => (
            <li key={item.id} className="flex flex-col gap-1 text-[12.5px] text-fg-2">
              <div className="flex items-center gap-2">
                <span className="min-w-0 flex-1 truncate">{item.task_title}</span>
                <Button size="sm" variant="ghost" onClick={() => setSkippingItem(item.id)}>
                  {t.skip}
                </Button>
              </div>
              {skippingItem === item.id && (
                <ReasonForm
                  label={t.skipTask}
                  back={t.keep}
                  max={requestLimits.answerNote}
                  onBack={() => setSkippingItem(null)}
                  onSubmit={(reason) => run(() => skipRequestItem(request, item.id, reason).finally(() => setSkippingItem(null)))}
                />
              )}
            </li>
          ))}
          {v.pending.length > 4 && (
            <li>
              <Button size="sm" variant="ghost" onClick={() => setAll(!all)}>
                {all ? t.showFewer : t.more(v.pending.length - 4)}
              </Button>
            </li>
          )}
        </ol>
      )}
      {declining ? (
        <ReasonForm
          label={t.decline}
          back={t.back}
          max={requestLimits.answerNote}
          onBack={() => setDeclining(false)}
          onSubmit={(reason) => run(() => declineRequest(request, reason))}
        />
      ) : (
        <div className="flex flex-wrap gap-2">
          {between ? (
            <Button variant="primary" size="sm" disabled={busy} onClick={() => run(() => acceptRequest(request))}>
              {startLabel}
            </Button>
          ) : (
            <>
              <Button variant="primary" size="sm" disabled={busy} onClick={() => run(() => acceptRequest(request))}>
                {t.accept}
              </Button>
              {deferLabel && (
                <Button variant="secondary" size="sm" disabled={busy} onClick={() => run(() => deferRequest(request))}>
                  {deferLabel}
                </Button>
              )}
            </>
          )}
          <Button variant="ghost" size="sm" disabled={busy} onClick={() => setDeclining(true)}>
            {t.decline}
          </Button>
        </div>
      )}
    </Banner>
  );
}
