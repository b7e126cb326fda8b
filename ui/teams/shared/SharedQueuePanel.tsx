// One shared queue: its header (colour, name, audience, counts), the columns it follows, the auto
// line, Take next and the remove button, the "Next up" card in the window, and the item rows with
// their actions. The rules decide what shows; this only draws it.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { Button, ColorDot, IconButton } from "../../core/kit/index.ts";
import type { PresenceRow, SharedQueue, SharedQueueFollow, SharedQueueItem } from "../../core/hub/records.ts";
import { nameInitials } from "../../core/spaces/model.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { ask, showToast } from "../../core/toast/store.ts";
import { useBoards, useBoardTasks } from "../../core/cache/hooks.ts";
import { putBackOf } from "./links.ts";
import {
  backToMine,
  checkSharedQueue,
  deleteSharedQueue,
  followForSharedQueue,
  putBackSharedItem,
  removeSharedItem,
  takeNextShared,
  updateSharedQueue,
} from "./operations.ts";
import {
  ageLabel,
  audienceLabel,
  checkedLabel,
  checkToast,
  followsOf,
  followSuggestion,
  headerLine,
  itemsFromBoard,
  heldLabel,
  inboxGroup,
  isNewItem,
  itemActions,
  lastMessageLine,
  panelRights,
  sameSharedCard,
  sharedQueueWalk,
  stillMine,
  waitingInUserOrder,
} from "./rules.ts";
import { useItemConversation } from "./hooks.ts";
import { sharedTexts as t } from "./texts.ts";

/** The clock of the panel: minutes are enough for ages and checks. */
export function useMinuteNow(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 30_000);
    return () => clearInterval(timer);
  }, []);
  return now;
}

export interface SharedQueuePanelProps {
  queue: SharedQueue;
  userId: number | null;
  /** Whether the user may make boards in the space (managers of every queue). */
  mayMakeBoards: boolean;
  colour: string;
  teams: readonly { id: number; name: string }[];
  members: readonly { user_id: number; name: string; colour?: string | null }[];
  presence?: readonly PresenceRow[];
  memberColour?: (userId: number) => string;
  /** The shared queue window shows the "Next up" card. */
  nextUp?: boolean;
  running?: { board_id: string; task_id: string } | null;
  afterTake?: () => void;
  /** After a title opened its task in the tray (the window steps aside for it). */
  afterOpen?: () => void;
}

const firstName = (name: string) => name.split(/\s+/)[0] ?? name;

export function SharedQueuePanel(props: SharedQueuePanelProps) {
  const { queue, userId, running } = props;
  const now = useMinuteNow();
  const rights = panelRights(queue, userId, props.mayMakeBoards);
  const work = useUiStore((s) => s.sharedWork);
  const seenAt = useUiStore((s) => s.sharedQueueSeen[String(queue.id)] ?? null);
  const [busy, setBusy] = useState(false);
  const putBack = putBackOf(queue.id);
  const waiting = useMemo(() => waitingInUserOrder(queue, putBack, userId, now), [queue, putBack, userId, now]);
  const mine = stillMine(queue, userId, work?.queue_id === queue.id ? (work.item?.id ?? null) : null, running ?? null);
  const follows = followsOf(queue);
  const inbox = follows.some((f) => f.inbox);
  const severalColumns = follows.length > 1;

  // Mark the queue seen the first time it shows.
  useEffect(() => {
    if (seenAt === null) useUiStore.getState().setSharedQueueSeen(queue.id, Date.now());
  }, [queue.id, seenAt]);

  const run = async (action: () => Promise<unknown>) => {
    if (busy) return;
    setBusy(true);
    try {
      await action();
    } finally {
      setBusy(false);
    }
  };
  const take = (item: SharedQueueItem | null) =>
    run(async () => {
      if (await takeNextShared(queue, item)) props.afterTake?.();
    });
  const onItOf = (item: SharedQueueItem) => {
    // The user's own row carries their initials beside "On it", as a teammate's carries theirs.
    const ownName = props.members.find((m) => m.user_id === userId)?.name ?? null;
    if (running && sameSharedCard(running, item)) return { you: true, name: ownName, userId };
    const row = props.presence?.find((p) => p.session && !p.session.private && p.session.board_id === item.board_id && p.session.task_id === item.task_id);
    return row ? { you: row.user_id === userId, name: row.name, userId: row.user_id } : null;
  };

  return (
    <section className="flex flex-col gap-2 rounded-xl hairline border-line bg-surface p-3" aria-label={queue.name} data-testid="shared-queue-panel">
      <header className="flex items-start gap-2">
        <ColorDot color={props.colour} className="mt-1.5" />
        <div className="min-w-0 flex-1">
          <div className="truncate text-[13.5px] font-medium text-fg-1">{queue.name}</div>
          <div className="text-[12px] text-fg-3" data-testid="shared-queue-line">
            {audienceLabel(queue, props.teams, props.members)}
            {" · "}
            {headerLine(queue, userId, now, firstName)}
          </div>
        </div>
        {rights.canTake &&
          (mine ? (
            <Button
              size="sm"
              variant="primary"
              disabled={busy}
              title={t.backToYoursTip(mine.task_title)}
              onClick={() => void run(() => backToMine(queue, mine))}
            >
              {t.backToYours}
            </Button>
          ) : (
            <Button size="sm" variant="primary" disabled={busy} onClick={() => void take(null)}>
              {t.takeNext}
            </Button>
          ))}
        {rights.remove && (
          <IconButton
            label={t.removeQueueTitle(queue.name)}
            onClick={() =>
              ask({
                title: t.removeQueueTitle(queue.name),
                body: queue.items.length > 0 ? `${t.removeQueueBody(queue.items.length)}` : t.removeQueueBodyEmpty,
                confirmLabel: t.removeQueue,
                danger: true,
                onConfirm: () => void deleteSharedQueue(queue),
              })
            }
          >
            <span aria-hidden>×</span>
          </IconButton>
        )}
      </header>

      {follows.map((f) => (
        <FollowRow key={f.id} queue={queue} follow={f} userId={userId} manages={rights.manages} canTake={rights.canTake} now={now} />
      ))}

      {rights.suggestion && follows.length === 0 && queue.items.length > 0 && <FollowSuggestion queue={queue} />}

      {(rights.manages || queue.auto) && (
        <div className="flex items-center gap-2 text-[12px] text-fg-3">
          <span className="flex-1">{queue.auto ? t.autoOn : t.autoOff}</span>
          {rights.manages && (
            <Button size="sm" variant="ghost" onClick={() => void updateSharedQueue(queue, { auto: !queue.auto })}>
              {queue.auto ? t.turnAutoOff : t.turnAutoOn}
            </Button>
          )}
        </div>
      )}

      {props.nextUp && waiting[0] && rights.canTake && (
        <NextUp item={waiting[0]} queue={queue} now={now} severalColumns={severalColumns} busy={busy} onTake={() => void take(null)} />
      )}

      <ItemRows
        queue={queue}
        colour={props.colour}
        afterOpen={props.afterOpen}
        userId={userId}
        now={now}
        seenAt={seenAt}
        inbox={inbox}
        severalColumns={severalColumns}
        manages={rights.manages}
        canTake={rights.canTake}
        onIt={onItOf}
        memberColour={props.memberColour}
        busy={busy}
        onTake={(item) => void take(item)}
        onRun={(action) => void run(action)}
      />
    </section>
  );
}

function FollowRow({
  queue,
  follow,
  userId,
  manages,
  canTake,
  now,
}: {
  queue: SharedQueue;
  follow: SharedQueueFollow;
  userId: number | null;
  manages: boolean;
  canTake: boolean;
  now: number;
}) {
  const own = follow.by.id === userId;
  const check = async () => {
    const before = queue.items.length;
    const answer = await checkSharedQueue(queue);
    if (!answer) return;
    const told = checkToast(before, answer);
    showToast(told.kind, told.text);
  };
  const setFollowing = async (following: boolean) => {
    const answer = await updateSharedQueue(queue, { following, follow_id: follow.id });
    if (answer) showToast("info", following ? t.followsAgain(queue.name, follow.column_name) : t.stoppedFollowing(queue.name, follow.column_name));
  };
  const takeOff = async () => {
    const answer = await updateSharedQueue(queue, { unfollow: follow.id });
    if (answer) showToast("info", t.noLongerFollows(queue.name, follow.column_name, follow.board_name));
  };
  const board = follow.board_name.split("/").pop()?.trim() || follow.board_name;
  return (
    <div className="flex flex-col gap-1 rounded-lg bg-raised px-2 py-1.5 text-[12px]" data-testid="shared-follow">
      <div className="flex flex-wrap items-center gap-x-1 text-fg-2">
        <span className="font-medium">{follow.following ? t.following : t.notFollowing}</span>
        <span>{t.columnOnBoard(follow.column_name, board)}</span>
        <span className="text-fg-3">{own ? t.throughYou : t.through(follow.by.name)}</span>
        {follow.read_through && (
          <span className="text-fg-3" title={t.readViaTip(follow.by.name, follow.read_through.name)}>
            {t.readVia(follow.read_through.name)}
          </span>
        )}
        <span className="text-fg-3">{checkedLabel(follow.checked_at, now)}</span>
      </div>
      {follow.error && <div className="text-danger">{t.lastCheckFailed(follow.error)}</div>}
      <div className="flex flex-wrap gap-1">
        {follow.following && canTake && (
          <Button size="sm" variant="ghost" onClick={() => void check()}>
            {t.checkNow}
          </Button>
        )}
        {(manages || own) && (
          <Button size="sm" variant="ghost" onClick={() => void setFollowing(!follow.following)}>
            {follow.following ? t.stopFollowing : t.followAgain}
          </Button>
        )}
        {manages && (
          <Button size="sm" variant="ghost" onClick={() => void takeOff()}>
            {t.takeOff(follow.column_name, queue.name)}
          </Button>
        )}
      </div>
    </div>
  );
}

function FollowSuggestion({ queue }: { queue: SharedQueue }) {
  const first = queue.items[0]!;
  const boards = useBoards().data ?? [];
  const board =
    boards.find((b) => b.id === first.board_id && (first.connection_id === null || String(b.connection_id) === String(first.connection_id))) ?? null;
  const tasks = useBoardTasks(board).data;
  const found = followSuggestion(queue, board, tasks);
  if (!found || !board) return null;
  const { column, others } = found;
  const items = itemsFromBoard(board, others);
  const follow = () => {
    if (items.length === 0) return void followForSharedQueue(queue, board, column, null);
    // An inbox's other conversations are checked for replies first; a task board's are added as they are.
    const inbox = !board.creatable;
    ask({
      title: t.followAsk(queue.name, column.name, board.name),
      body: inbox ? t.followAskInboxBody(queue.name, items.length, column.name) : t.followAskBody(queue.name, items.length, column.name),
      confirmLabel: t.fromNowOn,
      onConfirm: () => void followForSharedQueue(queue, board, column, null),
      other: { label: inbox ? t.alsoCheck(items.length) : t.alsoAdd(items.length), onPick: () => void followForSharedQueue(queue, board, column, items) },
    });
  };
  return (
    <div className="flex items-center gap-2 text-[12px] text-fg-3" data-testid="shared-follow-suggestion">
      <span className="flex-1">{t.notFollowingSuggestion(column.name, board.name)}</span>
      <Button size="sm" variant="ghost" onClick={follow}>
        {t.followColumn(column.name)}
      </Button>
    </div>
  );
}

function NextUp({
  item,
  queue,
  now,
  severalColumns,
  busy,
  onTake,
}: {
  item: SharedQueueItem;
  queue: SharedQueue;
  now: number;
  severalColumns: boolean;
  busy: boolean;
  onTake: () => void;
}) {
  const conversation = useItemConversation(item);
  const lastMessage = item.provider === "missive" ? lastMessageLine(conversation.data) : null;
  return (
    <div className="flex flex-col gap-1 rounded-xl border border-focus/40 bg-raised p-3" data-testid="shared-next-up">
      <div className="flex items-center gap-2 text-[11px] uppercase tracking-[0.08em] text-fg-3">
        <span>{t.nextUp}</span>
        <span className="normal-case tracking-normal">{t.waitingAge(ageLabel(item.added_at, now))}</span>
      </div>
      <div className="flex items-center gap-2">
        {item.unopened === true && <span aria-label={t.nobodyOpened} className="inline-block h-2 w-2 rounded-full bg-focus" />}
        <span className="flex-1 text-[14px] font-medium text-fg-1">{item.task_title}</span>
        <Button size="sm" variant="primary" disabled={busy} title={t.takeFromTip(item.task_title, queue.name)} onClick={onTake}>
          {t.takeNext}
        </Button>
      </div>
      {lastMessage && (
        <div className="line-clamp-3 text-[12px] text-fg-2" data-testid="shared-next-up-message">
          {lastMessage}
        </div>
      )}
      {item.task_summary && <div className="text-[12px] text-fg-2">{item.task_summary}</div>}
      <div className="flex gap-2 text-[12px] text-fg-3">
        {item.wrote_back_at && <span>{t.wroteBack}</span>}
        {severalColumns && <span>{item.board_name}</span>}
      </div>
    </div>
  );
}

/** Rows drawn before the list has measured where its view is (and wherever it cannot: no layout). */
export const firstRows = 30;
/** How far past either edge of the view rows are drawn, in pixels. */
const reachPx = 600;
/** A row's height until it has been drawn and measured. */
const guessPx = 52;

type OnIt = { you: boolean; name: string | null; userId: number | null } | null;

/** The nearest scrolling box around a node, or null when the page itself scrolls. */
function scrollBoxOf(node: HTMLElement): HTMLElement | null {
  for (let at = node.parentElement; at; at = at.parentElement) {
    const { overflowY } = getComputedStyle(at);
    if (overflowY === "auto" || overflowY === "scroll") return at;
  }
  return null;
}

/** The first and past-the-last rows whose tops lie within [from, to), from each row's top (`tops`, with the full height last). */
export function rowsWithin(tops: readonly number[], from: number, to: number): { start: number; end: number } {
  const count = tops.length - 1;
  let lo = 0;
  let hi = count;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (tops[mid + 1] <= from) lo = mid + 1;
    else hi = mid;
  }
  let end = lo;
  while (end < count && tops[end] < to) end++;
  return { start: lo, end };
}

const ItemRows = memo(function ItemRows(p: {
  queue: SharedQueue;
  colour: string;
  afterOpen?: () => void;
  userId: number | null;
  now: number;
  seenAt: number | null;
  inbox: boolean;
  severalColumns: boolean;
  manages: boolean;
  canTake: boolean;
  onIt: (item: SharedQueueItem) => OnIt;
  memberColour?: (userId: number) => string;
  busy: boolean;
  onTake: (item: SharedQueueItem) => void;
  onRun: (action: () => Promise<unknown>) => void;
}) {
  const { queue, now } = p;
  const items = queue.items;
  // Rows keep one handle on the latest handlers, so a row redraws only when its own item changes.
  const handlers = useRef(p);
  handlers.current = p;
  // Long queues draw only the rows near the view; the rest keep their (measured or guessed) height.
  const list = useRef<HTMLUListElement>(null);
  const heights = useRef(new Map<number, number>());
  const [measured, setMeasured] = useState(0);
  const [view, setView] = useState<{ top: number; bottom: number } | null>(null);
  const tops = useMemo(() => {
    const out = [0];
    for (const item of items) out.push(out[out.length - 1] + (heights.current.get(item.id) ?? guessPx));
    return out;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [items, measured]);
  const range = view ? rowsWithin(tops, view.top - reachPx, view.bottom + reachPx) : { start: 0, end: Math.min(items.length, firstRows) };
  const latest = useRef({ tops, range });
  latest.current = { tops, range };

  // Where the view lies over the list, from the scrolling box around it; drawn again only when
  // other rows come within reach, not for every pixel scrolled.
  const scrollBox = useRef<HTMLElement | null | undefined>(undefined);
  const look = useCallback(() => {
    const node = list.current;
    if (!node) return;
    if (scrollBox.current === undefined) scrollBox.current = scrollBoxOf(node);
    const box = scrollBox.current;
    const edges = box ? box.getBoundingClientRect() : { top: 0, bottom: window.innerHeight };
    const at = node.getBoundingClientRect();
    if (edges.bottom - edges.top <= 0) return;
    const next = { top: edges.top - at.top, bottom: edges.bottom - at.top };
    const { tops: t, range: r } = latest.current;
    const wanted = rowsWithin(t, next.top - reachPx, next.bottom + reachPx);
    if (wanted.start !== r.start || wanted.end !== r.end) setView(next);
  }, []);
  useEffect(() => {
    const node = list.current;
    if (!node) return;
    const box = scrollBoxOf(node);
    scrollBox.current = box;
    const target: HTMLElement | Window = box ?? window;
    look();
    target.addEventListener("scroll", look, { passive: true });
    window.addEventListener("resize", look);
    return () => {
      target.removeEventListener("scroll", look);
      window.removeEventListener("resize", look);
    };
  }, [look]);
  // After each drawing: the drawn rows' real heights, then where the view now falls. It runs after every
  // drawing on purpose and draws again only when a height changed, so it settles.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useLayoutEffect(() => {
    const node = list.current;
    if (!node) return;
    let changed = false;
    for (const row of node.querySelectorAll<HTMLElement>(":scope > [data-item]")) {
      const height = row.getBoundingClientRect().height;
      const id = Number(row.dataset.item);
      if (height > 0 && Math.abs((heights.current.get(id) ?? guessPx) - height) >= 0.5) {
        heights.current.set(id, height);
        changed = true;
      }
    }
    if (changed) setMeasured((m) => m + 1);
    else look();
  });

  if (items.length === 0) return null;
  const { start, end } = range;
  const groupOf = (i: number) => (p.inbox && i >= 0 ? inboxGroup(items[i], now) : null);
  return (
    <ul ref={list} className="flex flex-col" data-testid="shared-items" data-count={items.length}>
      {start > 0 && <li aria-hidden style={{ height: tops[start], flexShrink: 0 }} />}
      {items.slice(start, end).map((item, i) => {
        const group = groupOf(start + i);
        const heading = group !== null && group !== groupOf(start + i - 1) ? group : null;
        const onIt = p.onIt(item);
        return (
          <ItemRow
            key={item.id}
            item={item}
            heading={heading}
            onItYou={!!onIt?.you}
            onItName={onIt?.name ?? null}
            onItColour={onIt && !onIt.you && onIt.userId !== null ? (p.memberColour?.(onIt.userId) ?? null) : null}
            onItAny={!!onIt}
            userId={p.userId}
            manages={p.manages}
            canTake={p.canTake}
            now={now}
            seenAt={p.seenAt}
            severalColumns={p.severalColumns}
            busy={p.busy}
            queueId={queue.id}
            handlers={handlers}
          />
        );
      })}
      {end < items.length && <li aria-hidden style={{ height: tops[items.length] - tops[end], flexShrink: 0 }} />}
    </ul>
  );
});

const ItemRow = memo(function ItemRow(r: {
  item: SharedQueueItem;
  heading: string | null;
  onItYou: boolean;
  onItName: string | null;
  onItColour: string | null;
  onItAny: boolean;
  userId: number | null;
  manages: boolean;
  canTake: boolean;
  now: number;
  seenAt: number | null;
  severalColumns: boolean;
  busy: boolean;
  queueId: number;
  handlers: {
    current: {
      queue: SharedQueue;
      colour: string;
      afterOpen?: () => void;
      onTake: (item: SharedQueueItem) => void;
      onRun: (action: () => Promise<unknown>) => void;
    };
  };
}) {
  const { item, heading, now } = r;

  const actions = itemActions(item, { userId: r.userId, manages: r.manages, canTake: r.canTake, onIt: r.onItYou, now });
  const mine = item.taken_by?.id === r.userId;
  const colour = r.onItColour ?? undefined;
  const onIt = r.onItAny ? { you: r.onItYou, name: r.onItName } : null;
  const p = { ...r, onTake: (x: SharedQueueItem) => r.handlers.current.onTake(x), onRun: (a: () => Promise<unknown>) => r.handlers.current.onRun(a) };
  const queue = { ...r.handlers.current.queue, id: r.queueId };
  const held = heldLabel(item, p.userId, now);
  const tip = [item.task_title, item.task_summary, item.board_name, onIt ? (onIt.you ? t.youOnIt : t.nameOnIt(onIt.name ?? "")) : null]
    .filter(Boolean)
    .join(" · ");
  const right = item.taken_by
    ? { initials: nameInitials(item.taken_by.name), label: mine ? t.yours : item.taken_by.name }
    : onIt
      ? { initials: nameInitials(onIt.name ?? ""), label: onIt.you ? t.onIt : (onIt.name ?? "") }
      : isNewItem(item, now, p.seenAt)
        ? { initials: "", label: t.isNew }
        : null;
  return (
    <li key={item.id} className="flex shrink-0 flex-col" title={tip} data-testid="shared-item" data-item={item.id}>
      {heading && <div className="pt-2 pb-1 text-[11px] uppercase tracking-[0.08em] text-fg-3">{heading}</div>}
      <div className="flex items-center gap-2 rounded-md px-1 py-1 hover:bg-raised">
        <span
          aria-label={item.unopened === false ? t.opened : t.nobodyOpened}
          className={item.unopened === false ? "inline-block h-2 w-2 rounded-full border border-fg-3" : "inline-block h-2 w-2 rounded-full bg-fg-3"}
        />
        <button
          type="button"
          className={"min-w-0 flex-1 truncate text-left text-[13px] " + (item.in_sprint ? "text-amber-400" : "text-fg-1")}
          style={colour ? { color: colour } : undefined}
          onClick={() => {
            if (item.connection_id === null) return;
            useUiStore
              .getState()
              .showTask(
                { connection_id: item.connection_id, board_id: item.board_id, task_id: item.task_id, title: item.task_title },
                sharedQueueWalk(queue, r.handlers.current.colour),
              );
            r.handlers.current.afterOpen?.();
          }}
        >
          {item.task_title}
          {item.in_sprint && <span title={t.sprintTip}>{t.sprint}</span>}
        </button>
        {right && (
          <span className="flex items-center gap-1 text-[11.5px] text-fg-3">
            {right.initials && <span className="rounded-full bg-raised px-1 text-[10px]">{right.initials}</span>}
            {right.label}
          </span>
        )}
        {actions.putBack && (
          <Button size="sm" variant="ghost" disabled={p.busy} onClick={() => p.onRun(() => putBackSharedItem(queue, item))}>
            {t.putBackFirst}
          </Button>
        )}
        {actions.startAgain && (
          <Button size="sm" variant="ghost" disabled={p.busy} onClick={() => p.onRun(() => backToMine(queue, item))}>
            {t.startAgain}
          </Button>
        )}
        {actions.takeThis && (
          <Button size="sm" variant="ghost" disabled={p.busy} onClick={() => p.onTake(item)}>
            {t.takeThisOne}
          </Button>
        )}
        {actions.remove && (
          <Button size="sm" variant="ghost" disabled={p.busy} onClick={() => p.onRun(() => removeSharedItem(queue, item))}>
            {t.takeOffQueue}
          </Button>
        )}
      </div>
      <div className="flex flex-wrap gap-x-2 pl-5 text-[11.5px] text-fg-3">
        {item.task_summary && <span className="truncate">{item.task_summary}</span>}
        <span>{ageLabel(item.added_at, now)}</span>
        {item.wrote_back_at && <span>{t.wroteBack}</span>}
        {held && <span title={t.heldTip}>{held}</span>}
        {item.unopened === false && <span>{t.opened}</span>}
        {p.severalColumns && <span>{item.board_name}</span>}
      </div>
    </li>
  );
});
