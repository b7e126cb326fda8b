// "Ask someone to pick this up": who, which task on a board shared with the team, when, and a note.
// Opened through the teams' store's `requestDraft`; a second request to the same person offers to
// withdraw the open one or add to it.
import { useEffect, useState } from "react";
import { useBoards, useBoardTasks } from "../../core/cache/hooks.ts";
import type { Board, Member, Task } from "../../core/hub/records.ts";
import { Button, Chip, Dialog, Field, Segmented, TextInput } from "../../core/kit/index.ts";
import { useWorkspaceDetail } from "../../core/spaces/hooks.ts";
import { memberColor } from "../../core/spaces/model.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useTeamsStore, type RequestDraft } from "../store.ts";
import { isDoneColumn } from "../../boards/model/index.ts";
import { sendRequest, withdrawRequest } from "./actions.ts";
import { requestLimits, requestStatusText, type RequestKind, type TaskRequest } from "./model.ts";
import { kindTexts, requestTexts as t } from "./texts.ts";
import { Glow, useActivities } from "./Glow.tsx";

export function RequestDraftDialog() {
  const draft = useTeamsStore((s) => s.requestDraft);
  const close = () => useTeamsStore.getState().draftRequest(null);
  return (
    <Dialog open={draft !== null} onClose={close} width={480} title={t.dialogTitle} description={t.dialogDescription}>
      {draft && <DraftForm key={`${draft.workspace_id}:${draft.board_id}:${draft.task_id}`} draft={draft} onDone={close} />}
    </Dialog>
  );
}

type Draft = RequestDraft;

function DraftForm({ draft, onDone }: { draft: Draft; onDone: () => void }) {
  const me = useAuthStore((s) => (s.user ? Number(s.user.id) : null));
  const workspace = useWorkspaceDetail(draft.workspace_id).data;
  const boards = (useBoards().data ?? []).filter((b) => b.shared?.workspace_id === draft.workspace_id);
  const others: Member[] = (workspace?.members ?? []).filter((m) => m.user_id !== me);
  const activities = useActivities(draft.workspace_id);
  const [to, setTo] = useState<number | null>(typeof draft.to_user_id === "number" ? draft.to_user_id : null);
  const [boardKey, setBoardKey] = useState<string | null>(draft.board_id ? null : null);
  const board: Board | null =
    boards.find((b) => `${b.connection_id}:${b.id}` === boardKey) ?? boards.find((b) => b.id === draft.board_id) ?? (boards.length === 1 ? boards[0] : null);
  const [taskId, setTaskId] = useState<string | null>(draft.task_id || null);
  const [search, setSearch] = useState("");
  const [kind, setKind] = useState<RequestKind>("next");
  const [note, setNote] = useState("");
  const [errors, setErrors] = useState<{ who?: string; task?: string }>({});
  const [existing, setExisting] = useState<TaskRequest | null>(null);
  const [busy, setBusy] = useState(false);
  const tasks = useBoardTasks(board).data ?? [];
  const open = board ? tasks.filter((x) => !isDoneColumn(board, x.column_id)) : [];
  const matching = open.filter((x) => x.title.toLowerCase().includes(search.trim().toLowerCase()));
  const chosen: Task | undefined = tasks.find((x) => x.id === taskId);
  useEffect(() => setExisting(null), [to]);

  if (workspace && others.length === 0) return <p className="text-[13px] text-fg-2">{t.noOneElse}</p>;
  if (boards.length === 0) return <p className="text-[13px] text-fg-2">{t.noSharedBoard}</p>;

  const toName = others.find((m) => m.user_id === to)?.name ?? "";
  const send = async (append = false) => {
    const next: typeof errors = {};
    if (to === null) next.who = t.chooseWho;
    if (!taskId || !board) next.task = t.chooseTask;
    setErrors(next);
    if (next.who || next.task || !board || !taskId || to === null) return;
    setBusy(true);
    const outcome = await sendRequest(
      draft.workspace_id,
      { to_user_id: to, board_id: board.id, task_id: taskId, kind, note, append },
      { to: toName, title: chosen?.title ?? "" },
    );
    setBusy(false);
    if (outcome.status === "sent") onDone();
    if (outcome.status === "existing") setExisting(outcome.request);
    if (outcome.status === "invalid") setErrors({ [outcome.field]: outcome.message });
  };

  return (
    <form
      className="flex flex-col gap-4"
      onSubmit={(e) => {
        e.preventDefault();
        void send();
      }}
    >
      <Field label={t.who} error={errors.who}>
        <div className="flex flex-wrap gap-1.5" role="radiogroup" aria-label={t.who}>
          {others.map((m) => (
            <Chip key={m.user_id} active={to === m.user_id} onClick={() => setTo(m.user_id)}>
              <Glow colour={memberColor(m)} activity={activities[m.user_id]} />
              {m.name}
            </Chip>
          ))}
        </div>
      </Field>
      <Field label={t.task} error={errors.task}>
        {boards.length > 1 && (
          <div className="mb-2 flex flex-wrap gap-1.5">
            {boards.map((b) => (
              <Chip key={`${b.connection_id}:${b.id}`} active={board?.id === b.id} onClick={() => setBoardKey(`${b.connection_id}:${b.id}`)}>
                {b.name}
              </Chip>
            ))}
          </div>
        )}
        <TextInput
          value={search}
          disabled={!board}
          placeholder={board ? t.searchBoard(board.name) : t.chooseBoardFirst}
          aria-label={board ? t.searchBoard(board.name) : t.chooseBoardFirst}
          onChange={(e) => setSearch(e.target.value)}
        />
        {board && (
          <ul className="mt-2 flex max-h-40 flex-col gap-0.5 overflow-y-auto" role="listbox" aria-label={t.task}>
            {matching.length === 0 && <li className="text-[12.5px] text-fg-3">{open.length === 0 ? t.noOpenTasks : t.noMatching}</li>}
            {matching.map((x) => (
              <li key={x.id}>
                <button
                  type="button"
                  role="option"
                  aria-selected={taskId === x.id}
                  onClick={() => setTaskId(x.id)}
                  className={`w-full rounded-md px-2 py-1 text-left text-[13px] ${taskId === x.id ? "bg-raised text-fg" : "text-fg-2 hover:bg-raised"}`}
                >
                  {x.title}
                </button>
              </li>
            ))}
          </ul>
        )}
      </Field>
      <Field label={t.when}>
        <Segmented
          value={kind}
          layoutId="request-kind"
          onChange={(v) => setKind(v as RequestKind)}
          options={[
            { value: "next", label: kindTexts.next },
            { value: "now", label: kindTexts.now },
          ]}
        />
      </Field>
      <Field label={t.note}>
        <TextInput value={note} maxLength={requestLimits.note} placeholder={t.notePlaceholder} onChange={(e) => setNote(e.target.value)} />
      </Field>
      {existing && (
        <div className="flex flex-col gap-2 rounded-xl bg-raised p-3 text-[12.5px] text-fg-2" role="status">
          <p>{t.existing(toName, existing.task_title, existing.board_name, requestStatusText(existing))}</p>
          <div className="flex flex-wrap gap-2">
            <Button size="sm" variant="ghost" onClick={() => setExisting(null)}>
              {t.keepIt}
            </Button>
            <Button
              size="sm"
              variant="secondary"
              onClick={async () => {
                if (await withdrawRequest(existing)) {
                  setExisting(null);
                  await send();
                }
              }}
            >
              {t.withdrawAndSend}
            </Button>
            <Button size="sm" variant="secondary" onClick={() => void send(true)}>
              {t.addToTheirQueue}
            </Button>
          </div>
        </div>
      )}
      <div className="flex justify-end gap-2">
        <Button variant="ghost" onClick={onDone}>
          {t.cancel}
        </Button>
        <Button type="submit" variant="primary" loading={busy} disabled={existing !== null}>
          {t.send}
        </Button>
      </div>
    </form>
  );
}
