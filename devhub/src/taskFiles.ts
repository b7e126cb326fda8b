// Files on tasks: kept in the database with random ids and served without a token from addresses
// no one can guess. A Vantle card keeps the file itself; a service's card keeps the service's copy,
// which the hub only shows (it names the service as its source).
import { randomBytes } from "node:crypto";
import type { Attachment } from "../../ui/frame/hub/records.ts";
import { attachmentKind, attachmentProblem, cardLimitMb, cleanFileTitle, extensionOf } from "../../ui/boards/files/model/files.ts";
import { providerOf } from "./connections.ts";
import { statement, type Db } from "./db.ts";
import type { Hub } from "./hub.ts";
import { HttpError, forbidden, notFound } from "./http.ts";
import { boardJson, boardsDb, registerTaskDecorator, type BoardRow, type TaskRow } from "./routes/boardsStore.ts";

const schema = `
CREATE TABLE IF NOT EXISTS task_files (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  board_seq INTEGER NOT NULL REFERENCES boards(seq) ON DELETE CASCADE,
  task_id TEXT NOT NULL,
  id TEXT NOT NULL UNIQUE,
  title TEXT NOT NULL,
  mime TEXT NOT NULL,
  size INTEGER NOT NULL,
  bytes BLOB NOT NULL,
  uploader_id INTEGER,
  uploader_name TEXT,
  source TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS task_files_task ON task_files (board_seq, task_id);
`;
const ready = new WeakSet<Db>();
function filesDb(hub: Hub): Db {
  const db = boardsDb(hub);
  if (!ready.has(db)) {
    db.exec(schema);
    ready.add(db);
  }
  return db;
}

type FileRow = {
  seq: number; board_seq: number; task_id: string; id: string; title: string; mime: string; size: number;
  uploader_id: number | null; uploader_name: string | null; source: string | null; created_at: string;
};

/** Types by extension: what the file is served as. Anything else is served as plain bytes. */
const types: Record<string, string> = {
  jpg: "image/jpeg", jpeg: "image/jpeg", png: "image/png", webp: "image/webp", gif: "image/gif", heic: "image/heic", heif: "image/heif",
  pdf: "application/pdf", txt: "text/plain; charset=utf-8", csv: "text/csv; charset=utf-8", rtf: "application/rtf",
  doc: "application/msword", docx: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  xls: "application/vnd.ms-excel", xlsx: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
  ppt: "application/vnd.ms-powerpoint", pptx: "application/vnd.openxmlformats-officedocument.presentationml.presentation",
  odt: "application/vnd.oasis.opendocument.text", ods: "application/vnd.oasis.opendocument.spreadsheet", odp: "application/vnd.oasis.opendocument.presentation",
  mp4: "video/mp4", mov: "video/quicktime", m4v: "video/x-m4v", webm: "video/webm", m4a: "audio/mp4", mp3: "audio/mpeg", wav: "audio/wav", aac: "audio/aac",
};
export const fileTypeOf = (title: string): string => types[extensionOf(title)] ?? "application/octet-stream";

function fileBase(hub: Hub): string {
  const at = hub.realtime.address;
  return at ? `http://${at.host}:${at.port}` : "";
}

const ownerOf = (hub: Hub, board: BoardRow): number | null =>
  (hub.db.prepare("SELECT user_id FROM connections WHERE id = ?").get(board.connection_id) as { user_id: number } | undefined)?.user_id ?? null;

function mayDelete(hub: Hub, board: BoardRow, row: FileRow, viewerId: number | null): boolean {
  if (viewerId === null || row.source !== null) return false;
  return row.uploader_id === viewerId || ownerOf(hub, board) === viewerId;
}

function attachmentOf(hub: Hub, board: BoardRow, row: FileRow, viewerId: number | null): Attachment {
  const url = `${fileBase(hub)}/files/${row.id}/${encodeURIComponent(row.title)}`;
  const image = attachmentKind({ mime: row.mime, title: row.title }) === "image";
  return {
    id: row.id,
    title: row.title,
    url,
    thumbnail: image && row.source === null ? url : null,
    mime: row.mime,
    size: row.size,
    uploader: row.uploader_name ? { name: row.uploader_name } : null,
    source: row.source,
    created_at: row.created_at,
    can_delete: mayDelete(hub, board, row, viewerId),
  };
}

export function taskFiles(hub: Hub, board: BoardRow, taskId: string, viewerId: number | null): Attachment[] {
  const rows = statement(filesDb(hub), "SELECT seq, board_seq, task_id, id, title, mime, size, uploader_id, uploader_name, source, created_at FROM task_files WHERE board_seq = ? AND task_id = ? ORDER BY seq").all(board.seq, taskId) as FileRow[];
  return rows.map((r) => attachmentOf(hub, board, r, viewerId));
}

/** Whether files may be added to a card of this board. */
export const canAttach = (board: BoardRow): boolean => boardJson(board).files;

registerTaskDecorator((hub, board, row: TaskRow, viewerId) => {
  const attachments = taskFiles(hub, board, row.id, viewerId);
  return { attachments, attachment_count: attachments.length, can_attach: canAttach(board) };
});

export type NewFile = { title: string; mime: string; bytes: Uint8Array };

/**
 * Adds a file to a task. A Vantle card takes the accepted types up to 20 MB; a service's card hands
 * the file to its service, and the hub keeps the service's copy.
 */
export function addTaskFile(hub: Hub, board: BoardRow, taskId: string, uploader: { id: number; name: string }, file: NewFile, viewerId: number): Attachment {
  if (!canAttach(board)) throw new HttpError(422, { message: "Files can't be added to this board's cards." });
  const title = cleanFileTitle(file.title);
  const native = board.provider === "native";
  if (native) {
    if (file.bytes.byteLength > cardLimitMb * 1024 * 1024) throw new HttpError(413, { message: attachmentProblem("x.pdf", file.bytes.byteLength)! });
    const problem = attachmentProblem(title, file.bytes.byteLength);
    if (problem) throw new HttpError(422, { message: problem, errors: { file: [problem] } });
  }
  const mime = fileTypeOf(title);
  const id = randomBytes(24).toString("hex");
  const source = native ? null : providerOf(board.provider).name;
  filesDb(hub)
    .prepare("INSERT INTO task_files (board_seq, task_id, id, title, mime, size, bytes, uploader_id, uploader_name, source, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
    .run(board.seq, taskId, id, title, mime, file.bytes.byteLength, Buffer.from(file.bytes), native ? uploader.id : null, native ? uploader.name : null, source, hub.clock.iso());
  const row = filesDb(hub).prepare("SELECT * FROM task_files WHERE id = ?").get(id) as FileRow;
  return attachmentOf(hub, board, row, viewerId);
}

export function deleteTaskFile(hub: Hub, board: BoardRow, taskId: string, fileId: string, userId: number): void {
  const row = filesDb(hub).prepare("SELECT * FROM task_files WHERE board_seq = ? AND task_id = ? AND id = ?").get(board.seq, taskId, fileId) as FileRow | undefined;
  if (!row) throw notFound("That file isn't on this task.");
  if (!mayDelete(hub, board, row, userId)) {
    throw forbidden(row.source !== null ? `This file is kept by ${row.source}; delete it there.` : "Only the person who added this file, or the board's owner, can delete it.");
  }
  filesDb(hub).prepare("DELETE FROM task_files WHERE seq = ?").run(row.seq);
}

/** A stored file by its id, for serving: the id is the only key. */
export function storedFile(hub: Hub, fileId: string): { title: string; mime: string; bytes: Uint8Array } | null {
  const row = filesDb(hub).prepare("SELECT title, mime, bytes FROM task_files WHERE id = ?").get(fileId) as { title: string; mime: string; bytes: Buffer } | undefined;
  return row ? { title: row.title, mime: row.mime, bytes: new Uint8Array(row.bytes) } : null;
}

/** Shown in place where the browser can show it; anything else is downloaded. */
export function servedHeaders(title: string, mime: string): Record<string, string> {
  const kind = attachmentKind({ mime, title });
  const inline = kind !== "document";
  const ascii = title.replace(/[^\x20-\x7e]/g, "_").replace(/["\\]/g, "_");
  return {
    "content-type": mime,
    "x-content-type-options": "nosniff",
    "content-disposition": `${inline ? "inline" : "attachment"}; filename="${ascii}"; filename*=UTF-8''${encodeURIComponent(title)}`,
    "cache-control": "private, max-age=3600",
  };
}
