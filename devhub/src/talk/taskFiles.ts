// Files on tasks: kept in the database with random ids and served without a token from addresses
// no one can guess. A Vantle card keeps the file itself; a service's card keeps the service's copy,
// which the hub only shows (it names the service as its source).
//
// A file's bytes are kept in chunks of `fileChunkBytes` beside its row and served a chunk at a time,
// so a download holds one chunk in memory however large the file, and a range asks only for the
// chunks it covers. A card holds at most `perCard` files and a user's files at most `perUserBytes`.
import { randomBytes } from "node:crypto";
import { Readable } from "node:stream";
import type { Attachment } from "../../../ui/core/hub/records.ts";
import { attachmentKind, attachmentProblem, cardLimitMb, cleanFileTitle, extensionOf, formatBytes } from "../../../ui/boards/files/model/files.ts";
import { providerOf } from "../integrations/connections.ts";
import { statement, tablesOnFirstUse, type Db } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { HttpError, forbidden, invalid, notFound } from "../core/http.ts";
import { boardJson, boardsDb, registerTaskDecorator, type BoardRow, type TaskRow } from "../boards/boardsStore.ts";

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
CREATE TABLE IF NOT EXISTS task_file_chunks (
  file_seq INTEGER NOT NULL REFERENCES task_files(seq) ON DELETE CASCADE,
  n INTEGER NOT NULL,
  bytes BLOB NOT NULL,
  PRIMARY KEY (file_seq, n)
);
CREATE TRIGGER IF NOT EXISTS task_files_go_with_their_card AFTER DELETE ON tasks
BEGIN
  DELETE FROM task_files WHERE board_seq = OLD.board_seq AND task_id = OLD.id;
END;
`;

/** The size of the pieces a file is kept and read in. */
export const fileChunkBytes = 256 * 1024;

/**
 * Files kept before chunks held their bytes in their own row: each is cut into chunks once, and its
 * row keeps an empty blob. Files kept before `added_by` count toward their uploader. A card's files go
 * with the card (the trigger above); files left behind by a card that went before it was there go now.
 */
function migrate(db: Db): void {
  db.exec("DELETE FROM task_files WHERE NOT EXISTS (SELECT 1 FROM tasks t WHERE t.board_seq = task_files.board_seq AND t.id = task_files.task_id)");
  const columns = new Set((db.prepare("PRAGMA table_info(task_files)").all() as { name: string }[]).map((c) => c.name));
  if (!columns.has("added_by")) {
    db.exec("ALTER TABLE task_files ADD COLUMN added_by INTEGER");
    db.exec("UPDATE task_files SET added_by = uploader_id");
  }
  db.exec("CREATE INDEX IF NOT EXISTS task_files_added_by ON task_files (added_by)");
  const whole = db.prepare("SELECT seq FROM task_files WHERE length(bytes) > 0").all() as { seq: number }[];
  const read = db.prepare("SELECT bytes FROM task_files WHERE seq = ?");
  const empty = db.prepare("UPDATE task_files SET bytes = X'' WHERE seq = ?");
  for (const { seq } of whole) {
    db.transaction(() => {
      const { bytes } = read.get(seq) as { bytes: Buffer };
      writeChunks(db, seq, bytes);
      empty.run(seq);
    })();
  }
}

function writeChunks(db: Db, fileSeq: number, bytes: Uint8Array): void {
  const insert = statement(db, "INSERT INTO task_file_chunks (file_seq, n, bytes) VALUES (?, ?, ?)");
  for (let n = 0; n * fileChunkBytes < bytes.byteLength; n++) {
    insert.run(fileSeq, n, Buffer.from(bytes.buffer, bytes.byteOffset + n * fileChunkBytes, Math.min(fileChunkBytes, bytes.byteLength - n * fileChunkBytes)));
  }
}

const tables = tablesOnFirstUse((db) => {
  db.exec(schema);
  migrate(db);
});
function filesDb(hub: Hub): Db {
  return tables(boardsDb(hub));
}

/** How many files a card holds and how many bytes one user's files may take. */
export type FileLimits = { perCard: number; perUserBytes: number };
export const defaultFileLimits: FileLimits = { perCard: 100, perUserBytes: 1024 ** 3 };
const limits = new WeakMap<Hub, FileLimits>();
export const fileLimits = (hub: Hub): FileLimits => limits.get(hub) ?? defaultFileLimits;
/** Tests set lower limits to reach them with small files. */
export function setFileLimits(hub: Hub, patch: Partial<FileLimits>): void {
  limits.set(hub, { ...fileLimits(hub), ...patch });
}

const sizeText = (bytes: number): string => (bytes >= 1024 ** 3 ? `${Math.round((bytes / 1024 ** 3) * 10) / 10} GB` : formatBytes(bytes));

export const fileLimitTexts = {
  cardFull: (most: number) => `This card already holds ${most} files, the most a card takes. Delete one to add another.`,
  accountFull: (most: number) =>
    `That would take your files past ${sizeText(most)}, the most your account keeps. Delete files you no longer need to make room.`,
};

type FileRow = {
  seq: number;
  board_seq: number;
  task_id: string;
  id: string;
  title: string;
  mime: string;
  size: number;
  uploader_id: number | null;
  uploader_name: string | null;
  source: string | null;
  created_at: string;
};

/** Types by extension: what the file is served as. Anything else is served as plain bytes. */
const types: Record<string, string> = {
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  png: "image/png",
  webp: "image/webp",
  gif: "image/gif",
  heic: "image/heic",
  heif: "image/heif",
  pdf: "application/pdf",
  txt: "text/plain; charset=utf-8",
  csv: "text/csv; charset=utf-8",
  rtf: "application/rtf",
  doc: "application/msword",
  docx: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  xls: "application/vnd.ms-excel",
  xlsx: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
  ppt: "application/vnd.ms-powerpoint",
  pptx: "application/vnd.openxmlformats-officedocument.presentationml.presentation",
  odt: "application/vnd.oasis.opendocument.text",
  ods: "application/vnd.oasis.opendocument.spreadsheet",
  odp: "application/vnd.oasis.opendocument.presentation",
  mp4: "video/mp4",
  mov: "video/quicktime",
  m4v: "video/x-m4v",
  webm: "video/webm",
  m4a: "audio/mp4",
  mp3: "audio/mpeg",
  wav: "audio/wav",
  aac: "audio/aac",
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
  const rows = statement(
    filesDb(hub),
    "SELECT seq, board_seq, task_id, id, title, mime, size, uploader_id, uploader_name, source, created_at FROM task_files WHERE board_seq = ? AND task_id = ? ORDER BY seq",
  ).all(board.seq, taskId) as FileRow[];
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
  const db = filesDb(hub);
  const most = fileLimits(hub);
  const row = db.transaction(() => {
    const held = (statement(db, "SELECT count(*) AS n FROM task_files WHERE board_seq = ? AND task_id = ?").get(board.seq, taskId) as { n: number }).n;
    if (held >= most.perCard) throw invalid({ file: fileLimitTexts.cardFull(most.perCard) });
    const used = (statement(db, "SELECT coalesce(sum(size), 0) AS n FROM task_files WHERE added_by = ?").get(uploader.id) as { n: number }).n;
    if (used + file.bytes.byteLength > most.perUserBytes) throw invalid({ file: fileLimitTexts.accountFull(most.perUserBytes) });
    const made = db
      .prepare(
        "INSERT INTO task_files (board_seq, task_id, id, title, mime, size, bytes, uploader_id, uploader_name, source, created_at, added_by) VALUES (?, ?, ?, ?, ?, ?, X'', ?, ?, ?, ?, ?)",
      )
      .run(
        board.seq,
        taskId,
        id,
        title,
        mime,
        file.bytes.byteLength,
        native ? uploader.id : null,
        native ? uploader.name : null,
        source,
        hub.clock.iso(),
        uploader.id,
      );
    writeChunks(db, Number(made.lastInsertRowid), file.bytes);
    return db.prepare("SELECT * FROM task_files WHERE id = ?").get(id) as FileRow;
  })();
  return attachmentOf(hub, board, row, viewerId);
}

export function deleteTaskFile(hub: Hub, board: BoardRow, taskId: string, fileId: string, userId: number): void {
  const row = filesDb(hub).prepare("SELECT * FROM task_files WHERE board_seq = ? AND task_id = ? AND id = ?").get(board.seq, taskId, fileId) as
    FileRow | undefined;
  if (!row) throw notFound("That file isn't on this task.");
  if (!mayDelete(hub, board, row, userId)) {
    throw forbidden(
      row.source !== null
        ? `This file is kept by ${row.source}; delete it there.`
        : "Only the person who added this file, or the board's owner, can delete it.",
    );
  }
  filesDb(hub).prepare("DELETE FROM task_files WHERE seq = ?").run(row.seq);
}

/** A stored file by its id, for serving (the id is the only key): what it is, not its bytes. */
export type StoredFile = { seq: number; id: string; title: string; mime: string; size: number };
export function storedFile(hub: Hub, fileId: string): StoredFile | null {
  return (statement(filesDb(hub), "SELECT seq, id, title, mime, size FROM task_files WHERE id = ?").get(fileId) as StoredFile | undefined) ?? null;
}

/**
 * The bytes `start` to `end` (inclusive) of a stored file, read a chunk at a time as the answer is
 * sent. A file deleted while it is read ends the stream with an error, so the download breaks off.
 */
export function fileBytes(hub: Hub, file: StoredFile, start: number, end: number): Readable {
  const db = filesDb(hub);
  const read = statement(db, "SELECT bytes FROM task_file_chunks WHERE file_seq = ? AND n = ?");
  let at = start;
  return new Readable({
    highWaterMark: fileChunkBytes,
    read() {
      if (at > end) {
        this.push(null);
        return;
      }
      const n = Math.floor(at / fileChunkBytes);
      const chunk = db.open ? (read.get(file.seq, n) as { bytes: Buffer } | undefined) : undefined;
      if (!chunk) {
        this.destroy(new Error("The file is gone."));
        return;
      }
      const from = at - n * fileChunkBytes;
      const to = Math.min(chunk.bytes.length, end + 1 - n * fileChunkBytes);
      at = n * fileChunkBytes + to;
      this.push(chunk.bytes.subarray(from, to));
    },
  });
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
