// The queue builder above a board shared into a space: pick a teammate (or drop their avatar here),
// line up to 20 cards by dropping them on "queue:tasks" or with "Add to queue", and send.
import { useDndContext, useDroppable } from "@dnd-kit/core";
import { useState } from "react";
import type { Board } from "../../core/hub/records.ts";
import { Button, Chip, Segmented } from "../../core/kit/index.ts";
import { useWorkspaceDetail } from "../../core/spaces/hooks.ts";
import { memberColor, memberShortNames } from "../../core/spaces/model.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { sendRequestQueue } from "./actions.ts";
import { requestLimits } from "./model.ts";
import { emptyDraft, useRequestDraftStore } from "./stores.ts";
import { kindTexts, requestTexts as t } from "./texts.ts";
import { Glow, useActivities } from "./Glow.tsx";

export const MEMBER_DRAG_TYPE = "application/x-vantle-member";
export const QUEUE_DROP_ID = "queue:tasks";

/** The member id a drop carries, when it is one of these members; anything else is ignored. */
export function droppedMember(data: string | null | undefined, memberIds: readonly number[]): number | null {
  if (!data || !/^\d+$/.test(data.trim())) return null;
  const id = Number(data.trim());
  return memberIds.includes(id) ? id : null;
}

export function SharedBoardBar({ board, workspaceId, dragging: draggingProp }: { board: Board; workspaceId: number; dragging?: boolean }) {
  // While a card of the board is dragged the box says where to drop it.
  const dnd = useDndContext();
  const dragging = draggingProp ?? dnd.active !== null;
  const me = useAuthStore((s) => (s.user ? Number(s.user.id) : null));
  const members = useWorkspaceDetail(workspaceId).data?.members ?? [];
  const activities = useActivities(workspaceId);
  const key = `${board.connection_id}:${board.id}`;
  const draft = useRequestDraftStore((s) => s.drafts[key]) ?? emptyDraft();
  const update = (patch: Parameters<ReturnType<typeof useRequestDraftStore.getState>["update"]>[1]) => useRequestDraftStore.getState().update(key, patch);
  const [memberOver, setMemberOver] = useState(false);
  const [shake, setShake] = useState(0);
  const [busy, setBusy] = useState(false);
  const { setNodeRef, isOver } = useDroppable({ id: QUEUE_DROP_ID });
  const others = members.filter((m) => m.user_id !== me);
  if (others.length === 0) return null;
  const shortNames = memberShortNames(members);
  const shortOf = (id: number) => shortNames[members.findIndex((m) => m.user_id === id)] ?? "";
  const fullOf = (id: number) => members.find((m) => m.user_id === id)?.name ?? "";

  const pick = (id: number) => {
    if (id === me) update({ hint: t.pickOther });
    else update({ to_user_id: id, hint: null, error: null, open: true });
  };
  const move = (index: number, by: -1 | 1) => {
    const tasks = [...draft.tasks];
    const to = index + by;
    if (to < 0 || to >= tasks.length) return;
    [tasks[index], tasks[to]] = [tasks[to], tasks[index]];
    update({ tasks });
  };
  const send = async () => {
    if (draft.to_user_id === null) {
      update({ error: t.chooseWhoFor });
      setShake((n) => n + 1);
      return;
    }
    if (draft.tasks.length === 0) {
      update({ error: t.addOne });
      return;
    }
    setBusy(true);
    const done = await sendRequestQueue(
      workspaceId,
      { to_user_id: draft.to_user_id, tasks: draft.tasks, kind: draft.kind, note: draft.note },
      { short: shortOf(draft.to_user_id), full: fullOf(draft.to_user_id) },
    );
    setBusy(false);
    if (done) useRequestDraftStore.getState().clear(key);
  };

  return (
    <section className="flex flex-col gap-2 rounded-xl bg-surface p-3" aria-label={t.lineUpTasks} data-testid="shared-board-bar">
      <div
        className={`flex flex-wrap items-center gap-1.5 ${shake % 2 ? "animate-[pulse_0.3s_1]" : ""}`}
        onDragOver={(e) => {
          if (e.dataTransfer.types.includes(MEMBER_DRAG_TYPE)) {
            e.preventDefault();
            e.dataTransfer.dropEffect = "copy";
            setMemberOver(true);
          }
        }}
        onDragLeave={() => setMemberOver(false)}
        onDrop={(e) => {
          setMemberOver(false);
          const id = droppedMember(
            e.dataTransfer.getData(MEMBER_DRAG_TYPE),
            members.map((m) => m.user_id),
          );
          if (id === null) return;
          e.preventDefault();
          pick(id);
        }}
      >
        <span className="text-[12.5px] text-fg-2">{memberOver ? t.dropToChoose : t.queueFor}</span>
        <div role="radiogroup" aria-label={t.whoFor} className="flex flex-wrap gap-1.5">
          {others.map((m) => (
            <Chip key={m.user_id} active={draft.to_user_id === m.user_id} color={memberColor(m)} onClick={() => pick(m.user_id)}>
              <Glow colour={memberColor(m)} activity={activities[m.user_id]} />
              {shortOf(m.user_id)}
            </Chip>
          ))}
        </div>
      </div>
      <div ref={setNodeRef} className={`rounded-lg border border-dashed p-2 text-[12.5px] ${isOver ? "border-focus text-fg" : "border-line text-fg-3"}`}>
        {dragging ? t.dropToAdd : draft.open ? t.dropHint : t.lineUpTasks}
        {draft.tasks.length > 0 && (
          <ol className="mt-2 flex flex-col gap-1">
            {draft.tasks.map((task, i) => (
              <li key={`${task.board_id}:${task.task_id}`} className="flex items-center gap-2 text-fg-2">
                <span className="tnum w-5 text-right text-fg-3">{i + 1}</span>
                <span className="min-w-0 flex-1 truncate">{task.title}</span>
                <Button size="sm" variant="ghost" disabled={i === 0} onClick={() => move(i, -1)}>
                  {t.moveUp}
                </Button>
                <Button size="sm" variant="ghost" disabled={i === draft.tasks.length - 1} onClick={() => move(i, 1)}>
                  {t.moveDown}
                </Button>
                <Button size="sm" variant="ghost" onClick={() => update({ tasks: draft.tasks.filter((_, j) => j !== i) })}>
                  {t.remove}
                </Button>
              </li>
            ))}
          </ol>
        )}
      </div>
      {draft.tasks.length >= requestLimits.items && <p className="text-[12px] text-amber">{t.fullQueue}</p>}
      {draft.hint && <p className="text-[12px] text-fg-2">{draft.hint}</p>}
      {draft.error && <p className="text-[12px] text-danger">{draft.error}</p>}
      {draft.open && (
        <div className="flex flex-wrap items-center gap-2">
          <Segmented
            layoutId={`queue-kind-${key}`}
            size="sm"
            value={draft.kind}
            onChange={(kind) => update({ kind })}
            options={[
              { value: "next", label: kindTexts.next },
              { value: "now", label: kindTexts.now },
            ]}
          />
          <input
            aria-label={t.note}
            placeholder={t.notePlaceholder}
            maxLength={requestLimits.note}
            value={draft.note}
            onChange={(e) => update({ note: e.target.value })}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                void send();
              }
            }}
            className="h-7 min-w-0 flex-1 rounded-md bg-raised px-2 text-[12.5px] text-fg outline-none"
          />
          <Button
            size="sm"
            variant="ghost"
            onClick={() => (draft.tasks.length === 0 ? update({ open: false, hint: null, error: null }) : useRequestDraftStore.getState().clear(key))}
          >
            {draft.tasks.length === 0 ? t.close : t.clear}
          </Button>
          <Button size="sm" variant="primary" loading={busy} onClick={() => void send()}>
            {draft.tasks.length > 1 ? t.sendMany(draft.tasks.length) : t.sendOne}
          </Button>
        </div>
      )}
    </section>
  );
}
