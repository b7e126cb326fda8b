// A task's files, comments and conversation, and the served files themselves.
import { addComment, deleteComment, editComment, mentionable, readComments } from "./comments.ts";
import { badRequest, byteRange, formBody, header, HttpError, json, maxUploadBytes, noContent, notFound, streamReply } from "../core/http.ts";
import { taskChanged, teamChanged } from "../realtime/events.ts";
import { spacesHoldingTask } from "../teams/sharedQueues.ts";
import type { RouteContext, Router } from "../core/router.ts";
import { addTaskFile, deleteTaskFile, fileBytes, servedHeaders, storedFile } from "./taskFiles.ts";
import { draftsOf, replyTo, seedThread, threadOf } from "../integrations/threads.ts";
import { userRow } from "../accounts/users.ts";
import { ownBoard, ownedBoard, taskRow, type BoardRow } from "../boards/boardsStore.ts";
import { fields } from "../core/input.ts";
import type { Thread } from "../../../ui/core/hub/records.ts";

const B = "/api/connections/:connection_id/boards/:board_id";
const T = `${B}/tasks/:task_id`;

type Ctx = RouteContext;

/** Shared queues show whether a conversation was opened or answered: the spaces holding it hear of a change. */
function tellQueuesOf(ctx: Ctx, board: BoardRow, taskId: string): void {
  for (const space of spacesHoldingTask(ctx.hub, board.connection_id, board.id, taskId)) teamChanged(ctx.hub, space);
}

function taskOf(ctx: Ctx): { board: BoardRow; task: ReturnType<typeof taskRow> } {
  const board = ownBoard(ctx.hub, ctx.caller.userId, ctx.params.connection_id!, ctx.params.board_id!);
  return { board, task: taskRow(ctx.hub, board, ctx.params.task_id!) };
}

export function taskTalkRoutes(router: Router): void {
  router.post(
    `${T}/attachments`,
    async (ctx) => {
      const { board, task } = taskOf(ctx);
      if (ctx.body.kind !== "form") throw badRequest("Send the file as a form with the field “file”.");
      const file = ctx.body.value.get("file");
      if (!file || typeof file === "string") throw badRequest("Send the file as a form with the field “file”.");
      const me = userRow(ctx.hub, ctx.caller.userId);
      const bytes = new Uint8Array(await file.arrayBuffer());
      const made = addTaskFile(ctx.hub, board, task.id, { id: me.id, name: me.name }, { title: file.name, mime: file.type, bytes }, me.id);
      taskChanged(ctx.hub, board.connection_id, board.id, task.id);
      return json({ data: made }, 201);
    },
    "verified",
    formBody(maxUploadBytes),
  );

  router.delete(`${T}/attachments/:attachment_id`, (ctx) => {
    const { board, task } = taskOf(ctx);
    deleteTaskFile(ctx.hub, board, task.id, ctx.params.attachment_id!, ctx.caller.userId);
    taskChanged(ctx.hub, board.connection_id, board.id, task.id);
    return noContent();
  });

  // A file is streamed a chunk at a time; a range (one, in bytes) is answered 206 with only those bytes.
  // A file's bytes never change under its id, so the id is its entity tag and "If-Range" compares it.
  router.get(
    "/files/:file_id/:name",
    ({ hub, params, req }) => {
      const file = /^[0-9a-f]{48}$/.test(params.file_id!) ? storedFile(hub, params.file_id!) : null;
      if (!file) throw notFound("That file is gone.");
      const tag = `"${file.id}"`;
      const headers = { ...servedHeaders(file.title, file.mime), "accept-ranges": "bytes", etag: tag };
      const ifRange = header(req, "if-range");
      const range = ifRange === "" || ifRange === tag ? byteRange(header(req, "range"), file.size) : null;
      if (range === "unsatisfiable") {
        throw new HttpError(416, { message: "That part of the file is past its end." }, { "content-range": `bytes */${file.size}`, "accept-ranges": "bytes" });
      }
      if (range === null) return streamReply(200, fileBytes(hub, file, 0, file.size - 1), file.size, headers);
      const length = range.end - range.start + 1;
      return streamReply(206, fileBytes(hub, file, range.start, range.end), length, {
        ...headers,
        "content-range": `bytes ${range.start}-${range.end}/${file.size}`,
      });
    },
    "public",
  );

  router.get(`${T}/comments`, (ctx) => {
    const { board, task } = taskOf(ctx);
    return json({ data: readComments(ctx.hub, board, task.id, ctx.caller.userId) });
  });

  router.post(`${T}/comments`, (ctx) => {
    const { board, task } = taskOf(ctx);
    const me = userRow(ctx.hub, ctx.caller.userId);
    const made = addComment(ctx.hub, board, task, { id: me.id, name: me.name }, fields(ctx.body).body);
    taskChanged(ctx.hub, board.connection_id, board.id, task.id);
    return json({ data: made }, 201);
  });

  router.patch(`${T}/comments/:comment_id`, (ctx) => {
    const { board, task } = taskOf(ctx);
    const saved = editComment(ctx.hub, board, task.id, ctx.params.comment_id!, ctx.caller.userId, fields(ctx.body).body);
    taskChanged(ctx.hub, board.connection_id, board.id, task.id);
    return json({ data: saved });
  });

  router.delete(`${T}/comments/:comment_id`, (ctx) => {
    const { board, task } = taskOf(ctx);
    deleteComment(ctx.hub, board, task.id, ctx.params.comment_id!, ctx.caller.userId);
    taskChanged(ctx.hub, board.connection_id, board.id, task.id);
    return noContent();
  });

  router.get(`${B}/mentionable`, (ctx) => {
    const board = ownBoard(ctx.hub, ctx.caller.userId, ctx.params.connection_id!, ctx.params.board_id!);
    return json({ data: mentionable(ctx.hub, board, ctx.caller.userId) });
  });

  router.get(`${T}/thread`, (ctx) => {
    const { board, task } = taskOf(ctx);
    return json({ data: threadOf(ctx.hub, board, task.id) });
  });

  // Whether the conversation's latest message is the user's side's own (a follow's reply check).
  router.get(`${T}/latest`, (ctx) => {
    const { board, task } = taskOf(ctx);
    const latest = threadOf(ctx.hub, board, task.id)?.messages[0] ?? null;
    return json({ data: { ours: latest?.ours === true } });
  });

  router.post(`${T}/reply`, (ctx) => {
    const { board, task } = taskOf(ctx);
    const me = userRow(ctx.hub, ctx.caller.userId);
    const answer = replyTo(ctx.hub, board, task.id, { name: me.name }, fields(ctx.body));
    if (answer.sent) taskChanged(ctx.hub, board.connection_id, board.id, task.id);
    tellQueuesOf(ctx, board, task.id);
    return json({ data: answer });
  });
}

/** Test control: a file or a conversation behind a card (as its service holds them), and the drafts left on it. */
export function taskTalkTestRoutes(router: Router): void {
  router.post(
    "/__test/files/:connection/:board/:task",
    (ctx) => {
      const board = ownedBoard(ctx.hub, ctx.caller.userId, ctx.params.connection!, ctx.params.board!);
      const task = taskRow(ctx.hub, board, ctx.params.task!);
      const f = fields(ctx.body);
      const me = userRow(ctx.hub, ctx.caller.userId);
      const bytes = new Uint8Array(Buffer.from(typeof f.base64 === "string" ? f.base64 : "", "base64"));
      const made = addTaskFile(
        ctx.hub,
        board,
        task.id,
        { id: me.id, name: me.name },
        { title: typeof f.title === "string" ? f.title : "", mime: "", bytes },
        me.id,
      );
      return json({ data: made }, 201);
    },
    "signed-in",
  );
  router.put(
    "/__test/threads/:connection/:board/:task",
    (ctx) => {
      const board = ownedBoard(ctx.hub, ctx.caller.userId, ctx.params.connection!, ctx.params.board!);
      taskRow(ctx.hub, board, ctx.params.task!);
      seedThread(ctx.hub, board, ctx.params.task!, fields(ctx.body) as unknown as Thread);
      tellQueuesOf(ctx, board, ctx.params.task!);
      return noContent();
    },
    "signed-in",
  );
  router.get(
    "/__test/threads/:connection/:board/:task/drafts",
    (ctx) => {
      const board = ownedBoard(ctx.hub, ctx.caller.userId, ctx.params.connection!, ctx.params.board!);
      return json({ data: draftsOf(ctx.hub, board, ctx.params.task!) });
    },
    "signed-in",
  );
}
