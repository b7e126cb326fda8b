// "Add to a shared queue": a board's tasks (and, for a column or the list, what arrives there) into
// a queue of the space, new or existing; and the board's column and list buttons that open it.
import { Share2 } from "lucide-react";
import { useEffect, useState } from "react";
import { create } from "zustand";
import { errorText } from "../../core/hub/errorText.ts";
import { HubError } from "../../core/hub/errors.ts";
import type { Board, Column, SharedQueue, Task } from "../../core/hub/records.ts";
import { Button, Dialog, Field, FieldError, IconButton, Segmented, TextInput } from "../../core/kit/index.ts";
import { useWorkspaceDetail, useWorkspaces } from "../../core/spaces/hooks.ts";
import { showToast } from "../../core/toast/store.ts";
import { isDoneColumn, isTempTask } from "../../boards/model/index.ts";
import { useSpaceTeams } from "../people/hooks.ts";
import { useSharedQueues, useUserId } from "./hooks.ts";
import { sharedDeps } from "./links.ts";
import { addToSharedQueue, createSharedQueue, updateSharedQueue } from "./operations.ts";
import { followsOf, itemsFromBoard, openSharedItems, type SharedQueueAudience } from "./rules.ts";
import { sharedTexts as t } from "./texts.ts";

export type ShareFollow = { column_ids: string[]; column_name: string };
export type ShareTarget = { board: Board; workspaceId: number; tasks: Task[]; follow: ShareFollow | null };

export const useShareStore = create<{ target: ShareTarget | null; open: (target: ShareTarget | null) => void }>()((set) => ({
  target: null,
  open: (target) => set({ target }),
}));

const NEW = "new";

export function ShareToQueueDialog() {
  const target = useShareStore((s) => s.target);
  const close = () => useShareStore.getState().open(null);
  return (
    <Dialog open={!!target} onClose={close} width={480} title={t.shareTitle} description={target ? describe(target) : undefined}>
      {target && <ShareForm key={`${target.board.id}:${target.follow?.column_name ?? ""}`} target={target} onDone={close} />}
    </Dialog>
  );
}

function describe(target: ShareTarget): string {
  const items = itemsFromBoard(target.board, target.tasks);
  if (items.length === 0) return t.shareEmpty(target.follow?.column_name ?? "", target.board.name);
  return t.shareBody(items.length, target.board.name, target.board.provider);
}

function ShareForm({ target, onDone }: { target: ShareTarget; onDone: () => void }) {
  const { board, workspaceId, follow } = target;
  const queues = useSharedQueues(workspaceId).data ?? [];
  const teams = useSpaceTeams(workspaceId).data ?? [];
  const members = useWorkspaceDetail(workspaceId).data?.members ?? [];
  const userId = useUserId();
  const items = itemsFromBoard(board, target.tasks);
  const [choice, setChoice] = useState<string>(queues[0] ? String(queues[0].id) : NEW);
  const [name, setName] = useState("");
  const [audience, setAudience] = useState<SharedQueueAudience>("open");
  const [teamId, setTeamId] = useState<number | null>(null);
  const [chosen, setChosen] = useState<number[]>(userId !== null ? [userId] : []);
  const [keep, setKeep] = useState(true);
  const [error, setError] = useState<{ field: string; text: string } | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (choice === NEW && queues[0] && name === "" && !busy) setChoice(String(queues[0].id));
    // only once the list arrives
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [queues.length]);
  const existing = queues.find((q) => String(q.id) === choice) ?? null;
  const others = (existing ? followsOf(existing) : []).filter((f) => !(f.board_id === board.id && f.column_name === follow?.column_name));
  const followBody = follow
    ? {
        connection_id: board.connection_id,
        board_id: board.id,
        board_name: board.name,
        column_ids: follow.column_ids,
        column_name: follow.column_name,
        inbox: !board.creatable,
      }
    : null;
  const label =
    choice === NEW ? t.makeQueue : items.length === 0 ? t.followColumn(follow?.column_name ?? "") : items.length === 1 ? t.addIt : t.addThese(items.length);
  const disabled = busy || (items.length === 0 && !(follow && keep));

  const submit = async () => {
    setError(null);
    if (choice === NEW) {
      const trimmed = name.trim();
      if (trimmed === "") return setError({ field: "name", text: t.giveName });
      if (audience === "chosen" && chosen.length === 0) return setError({ field: "people", text: t.choosePeople });
      if (audience === "team" && teamId === null) return setError({ field: "team", text: t.chooseTeam });
      setBusy(true);
      try {
        const made = await createSharedQueue(
          workspaceId,
          {
            name: trimmed,
            open: audience === "open",
            ...(audience === "chosen" ? { member_ids: chosen } : {}),
            ...(audience === "team" ? { team_id: teamId } : {}),
            items,
            ...(followBody && keep ? { follow: followBody } : {}),
          },
          { toast: false },
        );
        if (made) {
          showToast("success", t.made(made.name, openSharedItems(made, userId, sharedDeps().now()).length));
          onDone();
        }
      } catch (failure) {
        const fields = failure instanceof HubError && failure.status === 422 ? Object.keys(failure.body.errors ?? {}) : [];
        const first = failure instanceof HubError && fields[0] ? failure.field(fields[0]) : undefined;
        setError({ field: "form", text: first ?? errorText(failure) });
      } finally {
        setBusy(false);
      }
      return;
    }
    if (!existing) return;
    setBusy(true);
    try {
      let latest: SharedQueue | null = existing;
      if (items.length > 0) {
        latest = await addToSharedQueue(existing, items);
        if (!latest) return;
      }
      if (followBody && keep) {
        const same = followsOf(latest).find((f) => f.board_id === board.id && f.column_name === followBody.column_name);
        if (!same) latest = await updateSharedQueue(existing, { follow: followBody });
        else if (!same.following) latest = await updateSharedQueue(existing, { following: true, follow_id: same.id });
        if (!latest) return;
      }
      showToast(
        "success",
        items.length > 0
          ? t.added(existing.name, openSharedItems(latest, userId, sharedDeps().now()).length)
          : t.followsAsWell(existing.name, follow?.column_name ?? "", board.name),
      );
      onDone();
    } finally {
      setBusy(false);
    }
  };

  return (
    <form
      className="flex flex-col gap-3"
      onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}
    >
      <div className="flex flex-col gap-1" role="radiogroup" aria-label={t.shareTitle}>
        {[...queues.map((q) => ({ id: String(q.id), label: q.name })), { id: NEW, label: t.aNewQueue }].map((o) => (
          <label key={o.id} className="flex items-center gap-2 text-[13px] text-fg-1">
            <input type="radio" name="shared-queue" checked={choice === o.id} onChange={() => setChoice(o.id)} />
            {o.label}
          </label>
        ))}
      </div>
      {choice === NEW && (
        <>
          <Field label={t.name} error={error?.field === "name" ? error.text : undefined}>
            <TextInput
              value={name}
              maxLength={120}
              placeholder={t.namePlaceholder}
              onChange={(e) => {
                setName(e.target.value);
                if (error?.field === "name") setError(null);
              }}
              autoFocus
            />
          </Field>
          <Segmented
            layoutId="share-audience"
            value={audience}
            onChange={(v) => setAudience(v)}
            options={[
              { value: "open" as const, label: t.everyone },
              ...(teams.length > 0 ? [{ value: "team" as const, label: t.aTeam }] : []),
              { value: "chosen" as const, label: t.chosenPeople },
            ]}
          />
          {audience === "team" && (
            <div className="flex flex-col gap-1">
              <select
                aria-label={t.aTeam}
                className="rounded-md bg-raised px-2 py-1 text-[13px]"
                value={teamId ?? ""}
                onChange={(e) => setTeamId(e.target.value === "" ? null : Number(e.target.value))}
              >
                <option value="" />
                {teams.map((team) => (
                  <option key={team.id} value={team.id}>
                    {team.name}
                  </option>
                ))}
              </select>
              <p className="text-[12px] text-fg-3">{t.teamNote}</p>
              {error?.field === "team" && <FieldError>{error.text}</FieldError>}
            </div>
          )}
          {audience === "chosen" && (
            <div className="flex flex-col gap-1">
              {members.map((m) => (
                <label key={m.user_id} className="flex items-center gap-2 text-[13px]">
                  <input
                    type="checkbox"
                    checked={chosen.includes(m.user_id)}
                    onChange={(e) => setChosen((list) => (e.target.checked ? [...list, m.user_id] : list.filter((id) => id !== m.user_id)))}
                  />
                  {m.name}
                  {m.user_id === userId ? t.you : ""}
                </label>
              ))}
              {error?.field === "people" && <FieldError>{error.text}</FieldError>}
            </div>
          )}
        </>
      )}
      {follow && (
        <label className="flex items-start gap-2 text-[13px] text-fg-1">
          <input type="checkbox" checked={keep} onChange={(e) => setKeep(e.target.checked)} className="mt-1" />
          <span>
            {t.keepAdding(follow.column_name)}
            <span className="block text-[12px] text-fg-3">
              {board.creatable ? t.keepAddingCards : t.keepAddingInbox}
              {choice !== NEW && others.length > 0 ? t.asWellAs(others.map((f) => t.columnOnBoard(f.column_name, f.board_name))) : ""}
            </span>
          </span>
        </label>
      )}
      {error?.field === "form" && <FieldError>{error.text}</FieldError>}
      <div className="flex justify-end gap-2">
        <Button type="button" variant="ghost" onClick={onDone}>
          {t.cancel}
        </Button>
        <Button type="submit" variant="primary" disabled={disabled}>
          {label}
        </Button>
      </div>
    </form>
  );
}

// ---- the board's buttons ------------------------------------------------------------------------

function useMayShare(board: Board): number | null {
  const workspaceId = board.shared?.workspace_id ?? null;
  const space = (useWorkspaces().data ?? []).find((w) => w.id === workspaceId);
  return space && space.can_make_boards !== false ? space.id : null;
}

const openTasks = (board: Board, tasks: readonly Task[]) => tasks.filter((task) => !isTempTask(task) && !isDoneColumn(board, task.column_id));

/** The column's "Add to a shared queue…": its cards and what arrives in it. */
export function ColumnShareButton({ board, column, cards }: { board: Board; column: Column; cards: Task[] }) {
  const workspaceId = useMayShare(board);
  if (workspaceId === null || column.kind === "done") return null;
  return (
    <IconButton
      label={t.addToSharedQueue}
      title={t.addToSharedQueue}
      onClick={(e) => {
        e.stopPropagation();
        useShareStore
          .getState()
          .open({ board, workspaceId, tasks: cards.filter((c) => !isTempTask(c)), follow: { column_ids: [column.id], column_name: column.name } });
      }}
    >
      <Share2 size={14} aria-hidden />
    </IconButton>
  );
}

/** The list's "Add to a shared queue…": the open tasks, following the first open column or all of them. */
export function ListShareButton({ board, tasks }: { board: Board; tasks: Task[] }) {
  const workspaceId = useMayShare(board);
  const open = board.columns.filter((c) => c.kind !== "done");
  if (workspaceId === null || open.length === 0) return null;
  const follow: ShareFollow =
    !board.creatable || open.length === 1
      ? { column_ids: [open[0]!.id], column_name: open[0]!.name }
      : { column_ids: open.map((c) => c.id), column_name: t.itsOpenColumns };
  return (
    <button
      type="button"
      className="text-[12.5px] text-fg-2 hover:text-fg"
      onClick={() => useShareStore.getState().open({ board, workspaceId, tasks: openTasks(board, tasks), follow })}
    >
      {t.addToSharedQueue}
    </button>
  );
}
