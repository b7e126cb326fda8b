// Sending and answering task requests. Every answer puts the returned request into the inbox cache;
// a failure toasts `errorText` and refreshes the space's requests.
import { HubError } from "../../core/hub/errors.ts";
import { errorText } from "../../core/hub/errorText.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Session } from "../../core/hub/records.ts";
import { workedSeconds } from "../../core/model/worked.ts";
import { showToast } from "../../core/toast/store.ts";
import { acceptTaskRequest, cachedActiveSession, nextInQueueSession, sendSessionEvent } from "../../sessions/index.ts";
import { sessionStateAt } from "../../sessions/model/index.ts";
import { askToSaveChanges } from "../queue/drafts.ts";
import { invalidateRequests, putRequest } from "./hooks.ts";
import { requestDeps } from "./links.ts";
import { firstName, queueSendOutcome, sentOpen, queueView, type RequestKind, type TaskRequest } from "./model.ts";
import { requestTexts } from "./texts.ts";

export type SendInput = {
  to_user_id: number;
  board_id: string;
  task_id: string;
  kind: RequestKind;
  note?: string | null;
  append?: boolean;
};

export type SendOutcome =
  | { status: "sent"; request: TaskRequest }
  | { status: "existing"; request: TaskRequest }
  | { status: "invalid"; field: "who" | "task"; message: string }
  | { status: "failed"; message: string };

const cleanNote = (note: string | null | undefined) => {
  const trimmed = (note ?? "").trim();
  return trimmed === "" ? undefined : trimmed;
};

/** Sends one task; a 409 with the open request to that person is not an error but the request to show. */
export async function sendRequest(workspaceId: number, input: SendInput, names: { to: string; title: string }): Promise<SendOutcome> {
  const body: Record<string, unknown> = { to_user_id: input.to_user_id, board_id: input.board_id, task_id: input.task_id, kind: input.kind };
  const note = cleanNote(input.note);
  if (note !== undefined) body.note = note;
  if (input.append) body.append = true;
  try {
    const request = await requestDeps().hub().sendTaskRequest(workspaceId, body);
    putRequest(request);
    invalidateRequests(workspaceId, "sent");
    showToast("success", input.append ? requestTexts.appendedOne(names.title, names.to) : requestTexts.asked(names.to, names.title));
    return { status: "sent", request };
  } catch (error) {
    if (error instanceof HubError && error.status === 409 && error.body.data && typeof error.body.data === "object") {
      return { status: "existing", request: error.body.data as TaskRequest };
    }
    if (error instanceof HubError && error.status === 422) {
      const who = error.field("to_user_id");
      if (who) return { status: "invalid", field: "who", message: who };
      const task = error.field("task_id") ?? error.field("board_id");
      if (task) return { status: "invalid", field: "task", message: task };
    }
    const message = errorText(error);
    showToast("error", message);
    return { status: "failed", message };
  }
}

/** Sends a queue to a teammate, always adding to the open request to that person when there is one. */
export async function sendRequestQueue(
  workspaceId: number,
  input: { to_user_id: number; tasks: { board_id: string; task_id: string; title?: string }[]; kind: RequestKind; note?: string | null },
  names: { short: string; full: string },
): Promise<{ request: TaskRequest; appended: boolean; added: number } | null> {
  const { qc, hub } = requestDeps();
  const sent = qc.getQueryData<TaskRequest[]>(queryKeys.requests(workspaceId, "sent")) ?? [];
  const before = sent.find((r) => r.to.user_id === input.to_user_id && sentOpen(r)) ?? null;
  const body: Record<string, unknown> = {
    to_user_id: input.to_user_id,
    tasks: input.tasks.map((t) => ({ board_id: t.board_id, task_id: t.task_id })),
    kind: input.kind,
    append: true,
  };
  const note = cleanNote(input.note);
  if (note !== undefined) body.note = note;
  let request: TaskRequest;
  try {
    request = await hub().sendTaskRequest(workspaceId, body);
  } catch (error) {
    showToast("error", errorText(error));
    invalidateRequests(workspaceId, "sent");
    return null;
  }
  putRequest(request);
  invalidateRequests(workspaceId, "sent");
  const { appended, added } = queueSendOutcome(before, request, input.tasks.length);
  if (appended && added > 0) showToast("success", requestTexts.addedTasks(added, names.short));
  else if (appended) showToast("info", input.tasks.length === 1 ? requestTexts.alreadyHasOne(names.short) : requestTexts.alreadyHasMany(names.short));
  else if (input.tasks.length === 1) showToast("success", requestTexts.asked(names.full, input.tasks[0].title ?? request.task_title));
  else showToast("success", requestTexts.sentQueue(names.short, input.tasks.length));
  return { request, appended, added };
}

/** The sender moves a waiting item or takes one out. */
export async function editRequestQueue(r: TaskRequest, change: { order: number[] } | { remove: number[] }): Promise<boolean> {
  if (!sentOpen(r)) return false;
  try {
    putRequest(await requestDeps().hub().editQueue(r.id, change));
    return true;
  } catch (error) {
    showToast("error", errorText(error));
    return false;
  } finally {
    invalidateRequests(r.workspace_id, "sent");
  }
}

export async function withdrawRequest(r: TaskRequest): Promise<boolean> {
  try {
    await requestDeps().hub().withdrawTaskRequest(r.id);
    putRequest({ ...r, status: "withdrawn" });
    showToast("info", requestTexts.withdrawn(r.to.name));
    return true;
  } catch (error) {
    showToast("error", errorText(error));
    return false;
  } finally {
    invalidateRequests(r.workspace_id, "sent");
  }
}

async function answering(r: TaskRequest, run: () => Promise<TaskRequest>): Promise<boolean> {
  try {
    putRequest(await run());
    return true;
  } catch (error) {
    showToast("error", errorText(error));
    invalidateRequests(r.workspace_id);
    return false;
  }
}

const inBreak = (s: Session | null) => {
  if (!s) return false;
  const phase = sessionStateAt(s, Date.now()).phase;
  return phase === "break" || phase === "break_over";
};

/** Ends the break of a session that now runs on the request's task. */
async function endBreakOn(taskId: string | null): Promise<void> {
  const running = cachedActiveSession();
  if (running && (taskId === null || running.task_id === taskId) && inBreak(running)) await sendSessionEvent("focus");
}

export function acceptRequest(r: TaskRequest): Promise<boolean> {
  return answering(r, async () => {
    const answer = await acceptTaskRequest(r.id);
    const view = queueView(answer);
    await endBreakOn(view.current?.task_id ?? answer.task_id);
    return answer;
  });
}

export function deferRequest(r: TaskRequest): Promise<boolean> {
  return answering(r, async () => (await requestDeps().hub().answerTaskRequest(r.id, "defer")).data);
}

export function declineRequest(r: TaskRequest, note?: string | null): Promise<boolean> {
  return answering(
    r,
    async () =>
      (
        await requestDeps()
          .hub()
          .answerTaskRequest(r.id, "decline", cleanNote(note) ?? null)
      ).data,
  );
}

export function skipRequestItem(r: TaskRequest, itemId: number, reason?: string | null): Promise<boolean> {
  return answering(r, () =>
    requestDeps()
      .hub()
      .skipQueueItem(r.id, itemId, cleanNote(reason) ?? null),
  );
}

/** "Done, start next" and "Skip this one". */
export async function nextInRequest(r: TaskRequest, { skip = false }: { skip?: boolean } = {}): Promise<boolean> {
  if (!skip) {
    const running = cachedActiveSession();
    if (running && running.task_id !== null) {
      const task = {
        connection_id: String(running.connection_id ?? ""),
        board_id: running.board_id ?? "",
        id: running.task_id,
        title: running.task_title ?? "",
      };
      if (!(await askToSaveChanges(task, "complete"))) return false;
    }
  }
  let answer: Awaited<ReturnType<typeof nextInQueueSession>>;
  try {
    answer = await nextInQueueSession(r.id, { skip });
  } catch (error) {
    showToast("error", errorText(error));
    invalidateRequests(r.workspace_id);
    return false;
  }
  putRequest(answer.data);
  const first = answer.finished[0];
  const seconds = answer.finished.reduce((sum, s) => sum + workedSeconds(s), 0);
  const filed = first ? requestTexts.filed(first.task_title ?? "", seconds) : null;
  if (answer.data.status === "done") {
    showToast("success", `${requestTexts.queueDone(firstName(r.from.name))}${filed ? ` ${filed}` : ""}`);
  } else if (filed) {
    showToast("success", filed);
  }
  if (answer.session) await endBreakOn(answer.session.task_id);
  void requestDeps().qc.invalidateQueries({ queryKey: ["tasks"] });
  return true;
}
