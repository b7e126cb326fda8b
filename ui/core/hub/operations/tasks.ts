// Tasks, comments and conversations; failed provider writes.
import type { Comment, FailedWrite, Task, TaskHit, TaskTime, Thread } from "../records.ts";
import { boardPath, data, enc, nothing, taskPath, type HubCore } from "./shared.ts";

export type TaskPatch = Record<string, unknown>;

export function taskOperations(core: HubCore) {
  const { request, upload } = core;
  const T = taskPath;
  return {
    doingTasks: (limit = 20): Promise<Task[]> => request("GET", "/tasks/doing", undefined, { limit }).then(data<Task[]>),
    searchTasks: (text: string, limit = 8): Promise<TaskHit[]> => request("GET", "/tasks/search", undefined, { q: text, limit }).then(data<TaskHit[]>),
    startingTasks: (from: string, to: string, limit = 25): Promise<Task[]> =>
      request("GET", "/tasks/starting", undefined, { from, to, limit }).then(data<Task[]>),
    comingUp: (from: string, to: string, limit = 60): Promise<Task[]> =>
      request("GET", "/tasks/starting", undefined, { from, to, limit, any_time: 1 }).then(data<Task[]>),
    startingTasksCovered: (from: string, to: string, limit = 200): Promise<{ data: Task[]; [key: string]: unknown }> =>
      request("GET", "/tasks/starting", undefined, { from, to, limit }),
    tasks: (connectionId: string, boardId: string, options: { column?: string; q?: string; refresh?: boolean } = {}): Promise<Task[]> =>
      request("GET", `${boardPath(connectionId, boardId)}/tasks`, undefined, {
        column: options.column,
        q: options.q,
        refresh: options.refresh ? 1 : undefined,
      }).then(data<Task[]>),
    task: (connectionId: string, boardId: string, taskId: string): Promise<Task> => request("GET", T(connectionId, boardId, taskId)).then(data<Task>),
    taskTime: (connectionId: string, boardId: string, taskId: string, also: string[] = []): Promise<TaskTime> =>
      request("GET", `${T(connectionId, boardId, taskId)}/time`, undefined, also.length > 0 ? { also } : undefined).then(data<TaskTime>),
    createTask: (connectionId: string, boardId: string, body: TaskPatch): Promise<Task> =>
      request("POST", `${boardPath(connectionId, boardId)}/tasks`, body).then(data<Task>),
    updateTask: (connectionId: string, boardId: string, taskId: string, patch: TaskPatch): Promise<Task> =>
      request("PATCH", T(connectionId, boardId, taskId), patch).then(data<Task>),
    completeTask: (connectionId: string, boardId: string, taskId: string): Promise<Task> =>
      request("POST", `${T(connectionId, boardId, taskId)}/complete`).then(data<Task>),
    attachToTask: (connectionId: string, boardId: string, taskId: string, file: Blob | string, fileName?: string): Promise<unknown> =>
      upload(`${T(connectionId, boardId, taskId)}/attachments`, file, fileName).then(data<unknown>),
    deleteAttachment: (connectionId: string, boardId: string, taskId: string, attachmentId: string): Promise<void> =>
      request("DELETE", `${T(connectionId, boardId, taskId)}/attachments/${enc(attachmentId)}`).then(nothing),
    comments: (connectionId: string, boardId: string, taskId: string): Promise<Comment[]> =>
      request("GET", `${T(connectionId, boardId, taskId)}/comments`).then(data<Comment[]>),
    addComment: (connectionId: string, boardId: string, taskId: string, text: string): Promise<Comment> =>
      request("POST", `${T(connectionId, boardId, taskId)}/comments`, { body: text }).then(data<Comment>),
    editComment: (connectionId: string, boardId: string, taskId: string, commentId: string, text: string): Promise<Comment> =>
      request("PATCH", `${T(connectionId, boardId, taskId)}/comments/${enc(commentId)}`, { body: text }).then(data<Comment>),
    deleteComment: (connectionId: string, boardId: string, taskId: string, commentId: string): Promise<void> =>
      request("DELETE", `${T(connectionId, boardId, taskId)}/comments/${enc(commentId)}`).then(nothing),
    thread: (connectionId: string, boardId: string, taskId: string): Promise<Thread | null> =>
      request("GET", `${T(connectionId, boardId, taskId)}/thread`).then(data<Thread | null>),
    replyToConversation: (connectionId: string, boardId: string, taskId: string, body: { text: string; send: boolean }): Promise<{ sent: boolean }> =>
      request("POST", `${T(connectionId, boardId, taskId)}/reply`, body).then(data<{ sent: boolean }>),
    latestIsOurs: (connectionId: string, boardId: string, taskId: string): Promise<boolean> =>
      request("GET", `${T(connectionId, boardId, taskId)}/latest`).then((answer) => (answer as { data?: { ours?: boolean } } | null)?.data?.ours as boolean),

    failedWrites: (): Promise<FailedWrite[]> => request("GET", "/writes", undefined, { state: "failed" }).then(data<FailedWrite[]>),
    discardWrite: (writeId: string | number): Promise<void> => request("DELETE", `/writes/${writeId}`).then(nothing),
    retryWrite: (writeId: string | number): Promise<unknown> => request("POST", `/writes/${writeId}/retry`).then(data<unknown>),
  };
}
