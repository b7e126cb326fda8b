// The running session: chips, title, block dots, warnings, the ring, the controls and the stats row.
import { ExternalLink, Lock, LockOpen, Timer, Infinity as OpenIcon } from "lucide-react";
import { memo, useCallback, useEffect, useState } from "react";
import { openInProvider } from "../../core/bridge/index.ts";
import { useBoards, useJob, useSettings, useTask } from "../../core/cache/hooks.ts";
import type { Board, Job, Task } from "../../core/hub/records.ts";
import { billingLinkOf, formatMoney, isBillableBoard, stopFigures } from "../../core/model/money.ts";
import { workedMs } from "../../core/model/worked.ts";
import { Button, IconButton, ProviderIcon } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { boardKeyOf, chainsNext, jobStepAfter } from "../../core/model/boards/index.ts";
import { setSessionPrivate } from "../breaks.ts";
import { clockShape, formatClock } from "../model/format.ts";
import { FaceText } from "../FaceText.tsx";
import { sessionStateAt } from "../model/fold.ts";
import type { Session } from "../../core/hub/sessionTypes.ts";
import { stopAndStart } from "../start.ts";
import { cardStartInput, currentStartOptions, withoutTravel } from "../start/index.ts";
import { stopTimer } from "../stop.ts";
import { goToNextStep } from "../steps.ts";
import { useSessionsStore } from "../store.ts";
import { useFaceTime } from "../ticking.ts";
import { cardLinks } from "./cardLinks.ts";
import { RunControls, SessionControls, type ChainInfo } from "./Controls.tsx";
import { FocusRing } from "./FocusRing.tsx";
import { focusLinks, focusSlots } from "./links.ts";
import { providerAppLink, providerName, shortListName } from "./model/helpers.ts";
import { allotmentText, blockDots, blockLine, interruptionTotals, sessionViewText } from "./model/rules.ts";
import { RingBox } from "./RingBox.tsx";
import { calendarHintEvent } from "./model/calendar.ts";
import { errorText } from "../../core/hub/errorText.ts";
import { showToast } from "../../core/toast/store.ts";
import { SwitchTaskDialog } from "./SwitchTaskDialog.tsx";
import { focusTexts as T } from "./texts.ts";

export function boardOf(boards: readonly Board[] | undefined, s: Pick<Session, "connection_id" | "board_id">): Board | null {
  return boards?.find((b) => String(b.connection_id) === String(s.connection_id) && b.id === s.board_id) ?? null;
}

/** The job chain as the controls need it: on, the next step's title, and whether this is the last step. */
export function chainInfo(board: Board | null, session: Session, job: Job | undefined): ChainInfo {
  if (!chainsNext(board, session)) return { on: false, next: null, last: false };
  if (!job) return { on: true, next: null, last: false };
  const { next, last } = jobStepAfter(job, session.task_id);
  return { on: true, next: next?.title ?? null, last };
}

function openBoard(board: Board, flash: { board_id: string; task_id: string } | null) {
  const ui = useUiStore.getState();
  ui.setBoard(boardKeyOf(board));
  if (flash) ui.setFlashTask(flash);
  ui.go("board");
}

/** The session's private mark, in team spaces. */
export function PrivateToggle({ session }: { session: Session }) {
  const inTeam = useUiStore((s) => s.spaceId !== null);
  if (!inTeam) return null;
  const on = !!session.private;
  return (
    <IconButton label={on ? "Private" : "Shared with your team"} aria-pressed={on} onClick={() => void setSessionPrivate(!on)}>
      {on ? <Lock size={14} /> : <LockOpen size={14} />}
    </IconButton>
  );
}

const refOfSession = (session: Session) =>
  session.task_id ? { connection_id: session.connection_id ?? "", board_id: session.board_id ?? "", task_id: session.task_id } : null;

function Chips({ session, board, task, compact }: { session: Session; board: Board | null; task: Task | undefined; compact: boolean }) {
  const ref = refOfSession(session);
  const [completing, setCompleting] = useState(false);
  const boardName = shortListName(board?.name ?? session.board_name ?? "");
  const provider = board?.provider ?? null;
  const bills = isBillableBoard(board);
  const url = task?.url ?? null;
  const { completeActiveTask } = cardLinks();
  const canComplete = !!board && !!completeActiveTask && !chainsNext(board, session) && session.kind !== "travel";
  return (
    <div className="flex flex-wrap items-center justify-center gap-1.5 text-[12.5px] text-fg-2" data-testid="session-chips">
      {provider && <ProviderIcon provider={provider} />}
      {board && !compact ? (
        <Button variant="ghost" size="sm" aria-label={T.openBoard(boardName)} onClick={() => openBoard(board, null)}>
          {boardName}
        </Button>
      ) : (
        <span>{boardName}</span>
      )}
      {session.mode === "open" && (
        <span className="inline-flex items-center gap-1 rounded-full bg-raised px-2 py-0.5">
          <OpenIcon size={12} /> {T.modeOpen}
        </span>
      )}
      {session.mode === "allotted" && (
        <span className="inline-flex items-center gap-1 rounded-full bg-raised px-2 py-0.5">
          <Timer size={12} /> {T.modeAllotted} · {allotmentText(session.work_minutes)}
        </span>
      )}
      {board?.job && <focusSlots.Slot name="billingMark" session={session} />}
      {!bills && board && <focusSlots.Slot name="notBilledBadge" board={board} kind={session.kind} />}
      <PrivateToggle session={session} />
      {url && (
        <Button variant="ghost" size="sm" icon={<ExternalLink size={12} />} onClick={() => void openInProvider(url, providerAppLink(provider, url))}>
          {T.openIn(providerName(provider))}
        </Button>
      )}
      {board && session.task_id && (
        <Button variant="ghost" size="sm" onClick={() => openBoard(board, { board_id: board.id, task_id: session.task_id as string })}>
          {T.goToBoard}
        </Button>
      )}
      {ref && (
        <Button variant="ghost" size="sm" onClick={() => useUiStore.getState().showTask({ ...ref, title: session.task_title ?? "" })}>
          {T.openTask}
        </Button>
      )}
      {canComplete && (
        <Button
          variant="ghost"
          size="sm"
          disabled={completing}
          onClick={async () => {
            setCompleting(true);
            try {
              await completeActiveTask?.(board);
            } finally {
              setCompleting(false);
            }
          }}
        >
          {completing ? T.completing : T.complete}
        </Button>
      )}
    </div>
  );
}

/** The stats row: its worked clock turns by itself; the row renders as its other figures change. */
const Stats = memo(function Stats({ session, board }: { session: Session; board: Board | null }) {
  const settings = useSettings();
  const travel = session.kind === "travel";
  const allotted = session.mode === "allotted";
  const label = travel ? T.travel : session.rhythm ? T.focusedOnTask : allotted ? T.worked : T.focused;
  const bills = isBillableBoard(board);
  const link = billingLinkOf(board);
  const rowAt = (t: number) => {
    const state = sessionStateAt(session, t);
    const interruptions = interruptionTotals(state, t);
    // Worked out as the stop will: the board's link rate, else the user's, with the same rounding.
    const figures = bills ? stopFigures(state, session, link, settings) : null;
    return {
      // The worked clock's digits turn by themselves (`FaceText`); the row renders as their length changes.
      worked: clockShape(formatClock(workedMs(state))),
      overrun: allotted && state.overtimeMs > 0,
      interruptions: `${interruptions.count} · ${formatClock(interruptions.ms)}`,
      amount: figures ? formatMoney(figures.amount, figures.currency) : null,
      minutes: figures ? T.billableMinutes(figures.billable_minutes) : null,
    };
  };
  const row = rowAt(useFaceTime((t) => JSON.stringify(rowAt(t))));
  const workedAt = useCallback(
    (t: number) => {
      return formatClock(workedMs(sessionStateAt(session, t)));
    },
    [session],
  );
  return (
    <dl className="grid w-full max-w-[520px] grid-cols-3 gap-2 text-center" data-testid="stats-row">
      <div>
        <dt className="text-[11px] text-fg-3">{label}</dt>
        <dd className={`tnum text-[15px] ${row.overrun ? "text-amber" : "text-fg"}`}>
          <FaceText textAt={workedAt} />
          {allotted && <span className="text-[11px] text-fg-3"> {T.ofAllotment(allotmentText(session.work_minutes))}</span>}
        </dd>
      </div>
      <div>
        <dt className="text-[11px] text-fg-3">{T.interruptions}</dt>
        <dd className="tnum text-[15px] text-fg">{row.interruptions}</dd>
      </div>
      {row.amount !== null && (
        <div>
          <dt className="text-[11px] text-fg-3">{T.billableSoFar}</dt>
          <dd className="tnum text-[15px] text-fg" data-testid="billable-so-far">
            {row.amount} <span className="text-[11px] text-fg-3">{row.minutes}</span>
          </dd>
        </div>
      )}
    </dl>
  );
});

export function SessionView({ session, compact = false }: { session: Session; compact?: boolean }) {
  const task = useTask(refOfSession(session)).data;
  const boards = useBoards().data;
  const board = boardOf(boards, session);
  const chainOn = chainsNext(board, session);
  const job = useJob(chainOn ? board : null).data;
  const chain = chainInfo(board, session, job);
  // The switch dialog is asked for here or by the switch-task key, which may press before this view shows.
  const switching = useSessionsStore((s) => s.switching);
  const setSwitching = useSessionsStore((s) => s.setSwitching);
  useEffect(() => () => useSessionsStore.getState().setSwitching(false), []);
  const links = focusLinks();
  const unagreed = links.useUnagreedExtra(session);
  const calendar = links.useCalendarLine(session);
  const events = links.useCalendarEvents();
  const hintAt = (t: number) => (!chain.on ? calendarHintEvent(events, t, session.task_title) : null);
  // The view renders again when what it shows changes (a phase, an offer, a prompt), not each second.
  const now = useFaceTime((t) => {
    const hint = hintAt(t);
    const shown = sessionViewText(sessionStateAt(session, t), { rhythm: !!session.rhythm, chain: chain.on }, t);
    return `${shown}|${hint ? `${hint.title}|${hint.start}|${hint.start <= t}` : ""}`;
  });
  const state = sessionStateAt(session, now);
  const hintEvent = hintAt(now);
  const [startingEvent, setStartingEvent] = useState(false);
  const travel = session.kind === "travel";
  const dots = session.rhythm ? blockDots(state) : [];
  const controlProps = { session, state, now, chain, board, onSwitch: () => setSwitching(true) };

  // Arrived: the travel session stops and the same task starts with the start options (a native card
  // keeps its own timer); never as travel again.
  const arrive = async () => {
    if (!session.task_id || !session.board_id || session.connection_id === null) return;
    const { startInputFor } = cardLinks();
    const ask = { choice: withoutTravel(currentStartOptions()) };
    const ref = {
      connection_id: session.connection_id,
      board_id: session.board_id,
      board_name: session.board_name,
      task_id: session.task_id,
      task_title: session.task_title,
    };
    const input = board && task && startInputFor ? startInputFor(board, task, ask) : cardStartInput(ref, null, ask).input;
    await stopAndStart(input, session);
  };

  return (
    <div className="flex h-full w-full flex-col items-center gap-3 overflow-y-auto px-4 py-4" data-testid="session-view">
      <Chips session={session} board={board} task={task} compact={compact} />
      {travel && <p className="text-[12.5px] text-fg-3">{T.travellingTo(board?.name ?? session.board_name ?? "")}</p>}
      <button
        type="button"
        className="max-w-[560px] text-center text-[20px] font-semibold text-fg hover:underline"
        onClick={() =>
          session.task_id &&
          useUiStore.getState().showTask({
            connection_id: session.connection_id ?? "",
            board_id: session.board_id ?? "",
            task_id: session.task_id,
            title: session.task_title ?? "",
          })
        }
        data-testid="session-title"
      >
        {session.task_title}
      </button>
      {session.rhythm && (
        <div className="flex items-center gap-2 text-[12.5px] text-fg-3" data-testid="block-line">
          <span className="flex gap-1" aria-hidden>
            {dots.map((filled, i) => (
              <span key={i} className={`h-1.5 w-1.5 rounded-full ${filled ? "bg-focus" : "bg-track"}`} />
            ))}
          </span>
          <span>{blockLine(state)}</span>
        </div>
      )}
      {unagreed && (
        <div className="flex max-w-[520px] flex-col items-center gap-1 text-center text-[12.5px] text-amber">
          <p>{T.extraWarning}</p>
          <focusSlots.Slot name="extraAnswer" session={session} />
        </div>
      )}
      {calendar && (
        <p className="text-[12px] text-fg-3">
          {T.calendarPlanned(calendar.range)}
          {calendar.lateMinutes > 0 ? T.calendarLate(calendar.lateMinutes) : ""}
        </p>
      )}
      {hintEvent && (
        <p className="flex items-center gap-1 text-[12px] text-fg-3" data-testid="calendar-hint">
          {hintEvent.start <= now ? T.calendarOnNow(hintEvent.title) : T.calendarAt(hintEvent.startLabel(now), hintEvent.title)}
          <button
            type="button"
            className="text-focus hover:underline disabled:opacity-60"
            disabled={startingEvent}
            onClick={async () => {
              setStartingEvent(true);
              try {
                await hintEvent.begin(null);
              } catch (error) {
                showToast("error", errorText(error));
              } finally {
                setStartingEvent(false);
              }
            }}
          >
            {startingEvent ? T.starting : T.startIt}
          </button>
        </p>
      )}
      <RingBox largest={compact ? 200 : 280}>{(size) => <FocusRing session={session} size={size} compact={compact} />}</RingBox>
      {session.rhythm ? <RunControls {...controlProps} /> : <SessionControls {...controlProps} />}
      {travel && (
        <Button variant="primary" onClick={() => void arrive()}>
          {T.arrived}
        </Button>
      )}
      {chain.on && (
        <div className="flex gap-2">
          {!chain.last && (
            <Button variant="ghost" size="sm" onClick={() => void goToNextStep({ complete: false })}>
              {T.skipStep}
            </Button>
          )}
          <Button variant="ghost" size="sm" onClick={() => void stopTimer()}>
            {T.endSession}
          </Button>
        </div>
      )}
      {!compact && <Stats session={session} board={board} />}
      <SwitchTaskDialog session={session} board={board} open={switching} onClose={() => setSwitching(false)} />
    </div>
  );
}
