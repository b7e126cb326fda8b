// Files, comments and conversations on tasks, over HTTP: uploads with their limits and names, the
// served files, comments with mentions and their notices, and replies on a Missive card.
import Database from "better-sqlite3";
import { randomBytes } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { parseTaskPath } from "../../ui/sessions/model/rules.ts";
import { taskNoticePath } from "../src/talk/comments.ts";
import { byteRange } from "../src/core/http.ts";
import { defaultFileLimits, fileChunkBytes, fileLimitTexts, setFileLimits } from "../src/talk/taskFiles.ts";
import { hubForFile, testHub } from "./helpers.ts";

const hub = await hubForFile();
type User = { id: number; token: string };
let ada: User;
let bo: User;
let cy: User;

beforeEach(async () => {
  const seeded = await hub.call("POST", "/__test/seed", {
    body: {
      users: [
        { name: "Ada Lovelace", email: "ada@example.com", password: "correct horse" },
        { name: "Bo Lindqvist", email: "bo@example.com", password: "correct horse" },
        { name: "Cy Okafor", email: "cy@example.com", password: "correct horse" },
      ],
    },
  });
  [ada, bo, cy] = seeded.body.users;
});

const api = (who: User, method: string, path: string, body?: unknown) => hub.call(method, `/api${path}`, { token: who.token, body });

/** Ada's board, shared into a space Bo has joined (Cy stays outside), with one task. */
async function sharedTask(taskId?: string) {
  const connection = (await api(ada, "GET", "/connections")).body.data[0].id as string;
  const board = (await api(ada, "POST", `/connections/${connection}/boards`, { name: "Launch" })).body.data;
  const space = (await api(ada, "POST", "/workspaces", { name: "Studio" })).body.data;
  expect((await api(bo, "POST", "/workspaces/join", { code: space.join_code })).status).toBe(200);
  await api(ada, "PUT", `/connections/${connection}/boards/${board.id}/share`, { workspace_id: space.id });
  const B = `/connections/${connection}/boards/${encodeURIComponent(board.id)}`;
  const task = (await api(ada, "POST", `${B}/tasks`, { title: "Poster" })).body.data;
  void taskId;
  return { connection, board, B, T: `${B}/tasks/${encodeURIComponent(task.id)}`, task };
}

async function upload(who: User, path: string, name: string, bytes: Uint8Array | string, type = "") {
  const form = new FormData();
  form.append("file", new Blob([bytes as BlobPart], { type }), name);
  const response = await fetch(`${hub.url}/api${path}/attachments`, {
    method: "POST",
    headers: { Authorization: `Bearer ${who.token}`, Accept: "application/json" },
    body: form,
  });
  return { status: response.status, body: await response.json() };
}

const png = Buffer.from("89504e470d0a1a0a0000000d4948445200000001000000010806000000", "hex");

describe("files on a Vantle card", () => {
  it("keeps a photo and a PDF, counts them, and serves them tokenless with their types", async () => {
    const { B, T } = await sharedTask();
    const photo = await upload(ada, T, "cover.png", png, "image/png");
    expect(photo.status).toBe(201);
    expect(photo.body.data).toMatchObject({
      title: "cover.png",
      mime: "image/png",
      size: png.length,
      uploader: { name: "Ada Lovelace" },
      source: null,
      can_delete: true,
    });
    expect(photo.body.data.thumbnail).toBe(photo.body.data.url);
    const pdf = await upload(ada, T, "brief.pdf", "%PDF-1.4 hello");
    expect(pdf.body.data).toMatchObject({ thumbnail: null, mime: "application/pdf" });
    const notes = await upload(ada, T, "notes.txt", "<script>alert(1)</script>", "text/html");

    const task = (await api(ada, "GET", T)).body.data;
    expect(task).toMatchObject({ can_attach: true, attachment_count: 3 });
    expect(task.attachments.map((a: { title: string }) => a.title)).toEqual(["cover.png", "brief.pdf", "notes.txt"]);
    expect((await api(ada, "GET", `${B}/tasks`)).body.data[0].attachment_count).toBe(3);

    const ids = new Set([photo, pdf, notes].map((u) => u.body.data.id));
    expect(ids.size).toBe(3);
    for (const u of [photo, pdf, notes]) expect(u.body.data.url).toMatch(/\/files\/[0-9a-f]{48}\//);

    const served = [
      [photo.body.data.url, "image/png", /^inline/],
      [pdf.body.data.url, "application/pdf", /^inline/],
      [notes.body.data.url, "text/plain; charset=utf-8", /^attachment/],
    ] as const;
    for (const [url, type, disposition] of served) {
      const got = await fetch(url);
      expect(got.status).toBe(200);
      expect(got.headers.get("content-type")).toBe(type);
      expect(got.headers.get("x-content-type-options")).toBe("nosniff");
      expect(got.headers.get("content-disposition")).toMatch(disposition);
    }
    expect(Buffer.from(await (await fetch(photo.body.data.url)).arrayBuffer()).equals(png)).toBe(true);
  });

  // A 20 MB case is about a second of work on an idle core: the form is encoded, sent, read, parsed and
  // stored, every step a full pass over its bytes, with the hub and this test on one thread. A machine
  // running many suites at once gives that thread a small share of a core and stretches it past the
  // usual limit: these cases get a limit sized for that, still short of what would mean a hang.
  it.each([
    ["a type off the list", "notes.zip", 10, 422, "Vantle cards take photos, PDFs, documents, and short videos or recordings, not .zip files."],
    ["no extension", "README", 10, 422, "Vantle cards take photos, PDFs, documents, and short videos or recordings."],
    ["one byte over 20 MB", "big.pdf", 20 * 1024 * 1024 + 1, 413, null],
    ["exactly 20 MB", "big.pdf", 20 * 1024 * 1024, 201, null],
  ])(
    "answers %s",
    async (_case, name, size, status, message) => {
      const { T } = await sharedTask();
      const answer = await upload(ada, T, name, new Uint8Array(size));
      expect(answer.status).toBe(status);
      if (message) expect(answer.body.message).toBe(message);
    },
    120_000,
  );

  it.each([
    ["../../etc/passwd.txt", "passwd.txt"],
    ["C:\\Users\\ada\\plan.pdf", "plan.pdf"],
    ["evil\u202Egnp.txt", "evilgnp.txt"],
    ["tab\there.txt", "tabhere.txt"],
    [`${"é".repeat(200)}.pdf`, `${"é".repeat(125)}.pdf`],
  ])("cleans the title %j", async (raw, clean) => {
    const { T } = await sharedTask();
    const answer = await upload(ada, T, raw, "x");
    expect(answer.body.data.title).toBe(clean);
    expect(Buffer.byteLength(answer.body.data.title)).toBeLessThanOrEqual(255);
  });

  it("lets the uploader and the board's owner delete; a teammate is refused; a deleted file is gone", async () => {
    const { T } = await sharedTask();
    const mine = (await upload(bo, T, "bo.png", png)).body.data;
    const adas = (await upload(ada, T, "ada.png", png)).body.data;
    const boView = (await api(bo, "GET", T)).body.data.attachments as { id: string; can_delete: boolean }[];
    expect(boView.map((a) => a.can_delete)).toEqual([true, false]);
    expect((await api(bo, "DELETE", `${T}/attachments/${adas.id}`)).status).toBe(403);
    expect((await api(cy, "DELETE", `${T}/attachments/${adas.id}`)).status).toBe(404);
    expect((await api(ada, "DELETE", `${T}/attachments/${mine.id}`)).status).toBe(204);
    expect((await fetch(mine.url)).status).toBe(404);
    expect((await fetch(adas.url.replace(/[0-9a-f]{48}/, "0".repeat(48)))).status).toBe(404);
  });

  it("keeps a service card's copy as the service's: named by its source, without a preview, not deletable here", async () => {
    const conn = (await api(ada, "POST", "/connections", { provider: "missive", credentials: { token: "missive-token-1" } })).body.data;
    const board = (await api(ada, "GET", "/boards")).body.data.find((b: { provider: string }) => b.provider === "missive");
    const B = `/connections/${conn.id}/boards/${encodeURIComponent(board.id)}`;
    const task = (await api(ada, "GET", `${B}/tasks`)).body.data[0];
    const T = `${B}/tasks/${encodeURIComponent(task.id)}`;
    expect((await upload(ada, T, "photo.png", png)).status).toBe(422);
    await hub.call("PATCH", `/__test/boards/${conn.id}/${encodeURIComponent(board.id)}`, { token: ada.token, body: { files: true } });
    const sent = await upload(ada, T, "quote.zip", "zip bytes");
    expect(sent.status).toBe(201);
    expect(sent.body.data).toMatchObject({ title: "quote.zip", source: "Missive", uploader: null, can_delete: false });
    const photo = (await upload(ada, T, "photo.png", png)).body.data;
    expect(photo.thumbnail).toBeNull();
    expect((await api(ada, "DELETE", `${T}/attachments/${photo.id}`)).status).toBe(403);
  });
});

describe("serving a file", () => {
  // Three chunks and a bit, so ranges cross the edges between them.
  const size = 3 * fileChunkBytes + 1000;
  const bytes = randomBytes(size);
  async function stored() {
    const { T } = await sharedTask();
    const made = await upload(ada, T, "scan.pdf", bytes);
    expect(made.status).toBe(201);
    return made.body.data.url as string;
  }

  it("sends the whole file, byte for byte, with its length and that it takes ranges", async () => {
    const url = await stored();
    const got = await fetch(url);
    expect(got.status).toBe(200);
    expect(got.headers.get("content-length")).toBe(String(size));
    expect(got.headers.get("accept-ranges")).toBe("bytes");
    expect(Buffer.from(await got.arrayBuffer()).equals(bytes)).toBe(true);
  });

  const edge = fileChunkBytes;
  it.each([
    ["the first bytes", "bytes=0-99", 0, 99],
    ["bytes across a chunk's edge", `bytes=${edge - 10}-${edge + 9}`, edge - 10, edge + 9],
    ["exactly one chunk", `bytes=${edge}-${2 * edge - 1}`, edge, 2 * edge - 1],
    ["from an offset to the end", `bytes=${2 * edge + 5}-`, 2 * edge + 5, size - 1],
    ["the last bytes", "bytes=-1500", size - 1500, size - 1],
    ["more last bytes than there are", `bytes=-${size + 10}`, 0, size - 1],
    ["an end past the file, cut at its end", `bytes=${size - 3}-${size + 500}`, size - 3, size - 1],
    ["the very last byte", `bytes=${size - 1}-${size - 1}`, size - 1, size - 1],
  ])("answers a range of %s with 206 and only those bytes", async (_name, range, start, end) => {
    const url = await stored();
    const got = await fetch(url, { headers: { range } });
    expect(got.status).toBe(206);
    expect(got.headers.get("content-range")).toBe(`bytes ${start}-${end}/${size}`);
    expect(got.headers.get("content-length")).toBe(String(end - start + 1));
    expect(Buffer.from(await got.arrayBuffer()).equals(bytes.subarray(start, end + 1))).toBe(true);
  });

  it.each([
    ["a range starting past the end", `bytes=${size}-`],
    ["an empty suffix", "bytes=-0"],
    ["an end past 2^53", "bytes=0-9007199254740993"],
    ["a start past 2^53", "bytes=99999999999999999999-"],
  ])("answers %s with 416 and the file's length", async (_name, range) => {
    const url = await stored();
    const got = await fetch(url, { headers: { range } });
    expect(got.status).toBe(416);
    expect(got.headers.get("content-range")).toBe(`bytes */${size}`);
  });

  it.each([
    ["several ranges", "bytes=0-9,20-29"],
    ["a reversed range", "bytes=50-10"],
    ["another unit", "items=0-9"],
  ])("sends the whole file for %s", async (_name, range) => {
    const url = await stored();
    const got = await fetch(url, { headers: { range } });
    expect(got.status).toBe(200);
    expect(Buffer.from(await got.arrayBuffer()).equals(bytes)).toBe(true);
  });

  it("honours a range under If-Range only while the tag still names this file", async () => {
    const url = await stored();
    const tag = (await fetch(url)).headers.get("etag")!;
    expect(tag).toMatch(/^"[0-9a-f]{48}"$/);
    const same = await fetch(url, { headers: { range: "bytes=0-9", "if-range": tag } });
    expect(same.status).toBe(206);
    expect(Buffer.from(await same.arrayBuffer()).equals(bytes.subarray(0, 10))).toBe(true);
    const other = await fetch(url, { headers: { range: "bytes=0-9", "if-range": `"${"0".repeat(48)}"` } });
    expect(other.status).toBe(200);
    expect(Number(other.headers.get("content-length"))).toBe(size);
    await other.arrayBuffer();
  });

  it.each([
    ["", null],
    ["bytes=0-0", { start: 0, end: 0 }],
    ["bytes= 0-0", null],
    ["bytes=-", null],
    ["bytes=x-1", null],
    ["bytes=5-", { start: 5, end: 9 }],
    ["bytes=-3", { start: 7, end: 9 }],
    ["bytes=10-", "unsatisfiable"],
    ["bytes=99999999999999999999-", "unsatisfiable"],
    ["bytes=0-9007199254740993", "unsatisfiable"],
    ["bytes=0-9007199254740991", { start: 0, end: 9 }],
  ])("reads the range %j of ten bytes", (header, range) => {
    expect(byteRange(header, 10)).toEqual(range);
  });
});

describe("how much files may take", () => {
  afterEach(() => setFileLimits(hub.hub, defaultFileLimits));

  it("takes a card's 100th file and refuses its 101st with a 422 saying so, keeping 100", async () => {
    const { T } = await sharedTask();
    for (let i = 1; i <= 100; i++) expect((await upload(ada, T, `page-${i}.txt`, `page ${i}`)).status).toBe(201);
    const refused = await upload(bo, T, "page-101.txt", "one more");
    expect(refused.status).toBe(422);
    expect(refused.body).toEqual({ message: fileLimitTexts.cardFull(100), errors: { file: [fileLimitTexts.cardFull(100)] } });
    expect(fileLimitTexts.cardFull(100)).toBe("This card already holds 100 files, the most a card takes. Delete one to add another.");
    const task = (await api(ada, "GET", T)).body.data;
    expect(task.attachment_count).toBe(100);
    // Deleting one makes room again.
    expect((await api(ada, "DELETE", `${T}/attachments/${task.attachments[0].id}`)).status).toBe(204);
    expect((await upload(bo, T, "page-101.txt", "one more")).status).toBe(201);
  });

  it("bounds each user's files in bytes: past it a 422, a teammate still adds, and a deleted file gives its room back", async () => {
    setFileLimits(hub.hub, { perUserBytes: 1500 });
    const { T } = await sharedTask();
    const first = await upload(ada, T, "one.pdf", new Uint8Array(1000));
    expect(first.status).toBe(201);
    const over = await upload(ada, T, "two.pdf", new Uint8Array(501));
    expect(over.status).toBe(422);
    expect(over.body.errors).toEqual({ file: [fileLimitTexts.accountFull(1500)] });
    expect((await api(ada, "GET", T)).body.data.attachment_count).toBe(1);
    expect((await upload(ada, T, "fits.pdf", new Uint8Array(500))).status).toBe(201);
    expect((await upload(bo, T, "bos.pdf", new Uint8Array(1200))).status).toBe(201);
    await api(ada, "DELETE", `${T}/attachments/${first.body.data.id}`);
    expect((await upload(ada, T, "two.pdf", new Uint8Array(1000))).status).toBe(201);
  });

  it("lets a card's files go with the card: a dismissed failed create leaves no file served, counted or kept", async () => {
    setFileLimits(hub.hub, { perUserBytes: 1500 });
    const seeded = await hub.call("POST", "/__test/boards", {
      body: { user_id: ada.id, provider: "trello", boards: [{ id: "tb", name: "Orders", settings: { files: true }, tasks: [{ id: "c1", title: "Kept" }] }] },
    });
    const connection = String(seeded.body.data.connection_id);
    const B = `/connections/${connection}/boards/tb`;
    await hub.call("POST", "/__test/write-faults", { body: { connection_id: Number(connection), message: "No room.", times: 1 } });
    const made = (await api(ada, "POST", `${B}/tasks`, { title: "Never made", column_id: "todo" })).body.data;
    await hub.call("POST", "/__test/writes/run");
    const T = `${B}/tasks/${encodeURIComponent(made.id)}`;
    const file = (await upload(ada, T, "quote.pdf", new Uint8Array(1000))).body.data;
    expect((await fetch(file.url)).status).toBe(200);
    const failed = (await api(ada, "GET", T)).body.data;
    expect((await api(ada, "DELETE", `/writes/${failed.sync_write_id}`)).status).toBe(204);
    expect((await api(ada, "GET", T)).status).toBe(404);
    expect((await fetch(file.url)).status).toBe(404);
    // Its room is Ada's again.
    expect((await upload(ada, `${B}/tasks/c1`, "again.pdf", new Uint8Array(1000))).status).toBe(201);
  });

  it("words the account's limit in gigabytes", () => {
    expect(fileLimitTexts.accountFull(defaultFileLimits.perUserBytes)).toBe(
      "That would take your files past 1 GB, the most your account keeps. Delete files you no longer need to make room.",
    );
  });
});

describe("files kept before chunks", () => {
  it("are cut into chunks on first use, served whole and by range, and counted toward their uploader", async () => {
    const folder = mkdtempSync(join(tmpdir(), "devhub-files-"));
    const file = join(folder, "hub.sqlite");
    try {
      const bytes = randomBytes(fileChunkBytes + 4321);
      const first = await testHub({ database: file });
      const [owner] = (await first.call("POST", "/__test/seed", { body: { users: [{ name: "Ada", email: "ada@example.com", password: "correct horse" }] } }))
        .body.users;
      const connection = (await first.call("GET", "/api/connections", { token: owner.token })).body.data[0].id;
      const board = (await first.call("POST", `/api/connections/${connection}/boards`, { token: owner.token, body: { name: "Old" } })).body.data;
      const task = (await first.call("POST", `/api/connections/${connection}/boards/${board.id}/tasks`, { token: owner.token, body: { title: "Scan" } })).body
        .data;
      const boardSeq = (first.hub.db.prepare("SELECT seq FROM boards WHERE id = ?").get(board.id) as { seq: number }).seq;
      await first.close();

      // The table as it was: the bytes in the file's own row, no chunks, no `added_by`.
      const old = new Database(file);
      old.exec("DROP TABLE IF EXISTS task_file_chunks; DROP TABLE IF EXISTS task_files;");
      old.exec(`CREATE TABLE task_files (seq INTEGER PRIMARY KEY AUTOINCREMENT, board_seq INTEGER NOT NULL REFERENCES boards(seq) ON DELETE CASCADE,
        task_id TEXT NOT NULL, id TEXT NOT NULL UNIQUE, title TEXT NOT NULL, mime TEXT NOT NULL, size INTEGER NOT NULL, bytes BLOB NOT NULL,
        uploader_id INTEGER, uploader_name TEXT, source TEXT, created_at TEXT NOT NULL)`);
      const id = "ab".repeat(24);
      old
        .prepare(
          "INSERT INTO task_files (board_seq, task_id, id, title, mime, size, bytes, uploader_id, uploader_name, source, created_at) VALUES (?, ?, ?, 'scan.pdf', 'application/pdf', ?, ?, ?, 'Ada', NULL, '2026-01-01T00:00:00Z')",
        )
        .run(boardSeq, task.id, id, bytes.length, bytes, owner.id);
      old.close();

      const second = await testHub({ database: file });
      try {
        const T = `/api/connections/${connection}/boards/${board.id}/tasks/${task.id}`;
        const listed = (await second.call("GET", T, { token: owner.token })).body.data.attachments;
        expect(listed.map((a: { id: string; size: number }) => [a.id, a.size])).toEqual([[id, bytes.length]]);
        expect(Buffer.from(await (await fetch(listed[0].url)).arrayBuffer()).equals(bytes)).toBe(true);
        const tail = await fetch(listed[0].url, { headers: { range: "bytes=-4321" } });
        expect(tail.status).toBe(206);
        expect(Buffer.from(await tail.arrayBuffer()).equals(bytes.subarray(fileChunkBytes))).toBe(true);
        const row = second.hub.db.prepare("SELECT length(bytes) AS kept, added_by FROM task_files WHERE id = ?").get(id);
        expect(row).toEqual({ kept: 0, added_by: owner.id });
        setFileLimits(second.hub, { perUserBytes: bytes.length + 10 });
        const form = new FormData();
        form.append("file", new Blob([new Uint8Array(11)]), "more.pdf");
        const more = await fetch(`${second.url}${T}/attachments`, { method: "POST", headers: { Authorization: `Bearer ${owner.token}` }, body: form });
        expect(more.status).toBe(422);
      } finally {
        await second.close();
      }
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

describe("comments", () => {
  const notices = async (who: User) =>
    hub.hub.db.prepare("SELECT kind, title, body, path FROM notifications WHERE user_id = ? ORDER BY id").all(who.id) as {
      kind: string;
      title: string;
      body: string;
      path: string;
    }[];

  it("stores mentions by user id, names them, and tells the mentioned teammate with an encoded path", async () => {
    const { board, T, task, connection } = await sharedTask();
    const people = (await api(ada, "GET", `/connections/${connection}/boards/${encodeURIComponent(board.id)}/mentionable`)).body.data;
    expect(people).toEqual([
      { id: ada.id, name: "Ada Lovelace", me: true },
      { id: bo.id, name: "Bo Lindqvist", me: false },
    ]);
    const made = await api(ada, "POST", `${T}/comments`, { body: `Over to you <@${bo.id}>, not <@${cy.id}> or <@999>` });
    expect(made.status).toBe(201);
    expect(made.body.data).toMatchObject({
      mentions: [{ id: bo.id, name: "Bo Lindqvist" }],
      author_name: "Ada Lovelace",
      mine: true,
      edited_at: null,
      can_edit: true,
      can_delete: true,
    });
    const told = await notices(bo);
    expect(told).toMatchObject([
      {
        kind: "mention",
        title: "Ada Lovelace mentioned you",
        body: "Poster",
        path: `/task/${connection}/${encodeURIComponent(board.id)}/${encodeURIComponent(task.id)}`,
      },
    ]);
    expect(await notices(cy)).toEqual([]);
    expect(await notices(ada)).toEqual([]);
  });

  it("marks a task unread for others until they read its comments, and tells earlier commenters", async () => {
    const { B, T } = await sharedTask();
    await api(bo, "POST", `${T}/comments`, { body: "First" });
    expect((await api(ada, "GET", T)).body.data).toMatchObject({ comment_count: 1, comments_unread: true });
    expect((await api(bo, "GET", T)).body.data.comments_unread).toBe(false);
    expect((await api(ada, "GET", `${T}/comments`)).body.data.map((c: { body: string; mine: boolean }) => [c.body, c.mine])).toEqual([["First", false]]);
    expect((await api(ada, "GET", `${B}/tasks`)).body.data[0].comments_unread).toBe(false);
    await api(ada, "POST", `${T}/comments`, { body: "Second" });
    expect((await notices(bo)).map((n) => [n.kind, n.title])).toEqual([["comment", "Ada Lovelace commented"]]);
  });

  it("edits keep created_at and set edited_at; only the author edits or deletes", async () => {
    const { T } = await sharedTask();
    const made = (await api(ada, "POST", `${T}/comments`, { body: "Draft" })).body.data;
    await hub.call("PUT", "/__test/clock", { body: { now: Date.parse(made.created_at) + 60_000 } });
    const edited = await api(ada, "PATCH", `${T}/comments/${made.id}`, { body: "Final" });
    expect(edited.body.data).toMatchObject({
      body: "Final",
      created_at: made.created_at,
      edited_at: new Date(Date.parse(made.created_at) + 60_000).toISOString(),
    });
    const asBo = (await api(bo, "GET", `${T}/comments`)).body.data[0];
    expect(asBo).toMatchObject({ mine: false, can_edit: false, can_delete: false });
    expect((await api(bo, "PATCH", `${T}/comments/${made.id}`, { body: "Mine now" })).status).toBe(403);
    expect((await api(bo, "DELETE", `${T}/comments/${made.id}`)).status).toBe(403);
    expect((await api(cy, "GET", `${T}/comments`)).status).toBe(404);
    expect((await api(ada, "DELETE", `${T}/comments/${made.id}`)).status).toBe(204);
    expect((await api(ada, "GET", `${T}/comments`)).body.data).toEqual([]);
  });

  it.each([
    ["blank", "   \n "],
    ["over 10,000 characters", "x".repeat(10_001)],
    ["not text", 12],
  ])("refuses a %s comment with 422", async (_case, body) => {
    const { T } = await sharedTask();
    expect((await api(ada, "POST", `${T}/comments`, { body })).status).toBe(422);
  });

  it.each([
    ["plain ids", { connection_id: 4, id: "12" }, "7", "/task/4/12/7"],
    ["ids holding a slash", { connection_id: 4, id: "acme/app" }, "acme/app#12", "/task/4/acme%2Fapp/acme%2Fapp%2312"],
  ])("writes notice paths that read back whole: %s", (_case, board, taskId, path) => {
    const written = taskNoticePath(board as never, taskId);
    expect(written).toBe(path);
    expect(parseTaskPath(written)).toEqual({ connection_id: board.connection_id, board_id: board.id, task_id: taskId });
  });
});

describe("conversations", () => {
  async function missiveTask() {
    const conn = (await api(ada, "POST", "/connections", { provider: "missive", credentials: { token: "missive-token-1" } })).body.data;
    const board = (await api(ada, "GET", "/boards")).body.data.find((b: { provider: string }) => b.provider === "missive");
    const B = `/connections/${conn.id}/boards/${encodeURIComponent(board.id)}`;
    const task = (await api(ada, "GET", `${B}/tasks`)).body.data[0];
    const seed = `/__test/threads/${conn.id}/${encodeURIComponent(board.id)}/${encodeURIComponent(task.id)}`;
    return { T: `${B}/tasks/${encodeURIComponent(task.id)}`, seed, drafts: `${seed}/drafts` };
  }
  const thread = {
    messages: [
      {
        id: "m1",
        at: "2026-03-01T09:00:00Z",
        ours: false,
        author: null,
        from: { name: "Sam Smith", address: "sam@smiths.example" },
        text: "Can we get a quote?",
        attachments: 1,
      },
      { id: "m2", at: "2026-03-01T10:00:00Z", ours: true, author: "Ada Lovelace", from: { name: "Ada", address: "ada@studio.example" }, text: "On it." },
    ],
    reply: { to: [{ name: "Sam Smith", address: "sam@smiths.example" }], from: { address: "ada@studio.example" }, subject: "Quote" },
  };

  it("answers null without a conversation, then the messages newest first", async () => {
    const { T, seed } = await missiveTask();
    expect((await api(ada, "GET", `${T}/thread`)).body.data).toBeNull();
    await hub.call("PUT", seed, { token: ada.token, body: thread });
    const got = (await api(ada, "GET", `${T}/thread`)).body.data;
    expect(got.messages.map((m: { id: string }) => m.id)).toEqual(["m2", "m1"]);
    expect(got.reply.to[0].address).toBe("sam@smiths.example");
  });

  it("tells whether the latest message is ours: a reply of ours makes it so, a customer's answer undoes it", async () => {
    const { T, seed } = await missiveTask();
    expect((await api(ada, "GET", `${T}/latest`)).body.data).toEqual({ ours: false });
    await hub.call("PUT", seed, { token: ada.token, body: thread });
    expect((await api(ada, "GET", `${T}/latest`)).body.data).toEqual({ ours: true });
    const answered = {
      ...thread,
      messages: [...thread.messages, { ...thread.messages[0], id: "m3", at: "2026-03-01T11:00:00Z", text: "Thanks, and one more thing" }],
    };
    await hub.call("PUT", seed, { token: ada.token, body: answered });
    expect((await api(ada, "GET", `${T}/latest`)).body.data).toEqual({ ours: false });
    await api(ada, "POST", `${T}/reply`, { text: "Sure.", send: true });
    expect((await api(ada, "GET", `${T}/latest`)).body.data).toEqual({ ours: true });
    expect((await api(cy, "GET", `${T}/latest`)).status).toBeGreaterThanOrEqual(403);
  });

  it("sends a reply into the conversation, or leaves it as a draft", async () => {
    const { T, seed, drafts } = await missiveTask();
    await hub.call("PUT", seed, { token: ada.token, body: thread });
    expect((await api(ada, "POST", `${T}/reply`, { text: "Here it is.", send: true })).body.data).toEqual({ sent: true });
    const after = (await api(ada, "GET", `${T}/thread`)).body.data.messages;
    expect(after[0]).toMatchObject({ ours: true, author: "Ada Lovelace", text: "Here it is.", from: { address: "ada@studio.example" } });
    expect((await api(ada, "POST", `${T}/reply`, { text: "Maybe later", send: false })).body.data).toEqual({ sent: false });
    expect((await api(ada, "GET", `${T}/thread`)).body.data.messages).toHaveLength(3);
    expect((await hub.call("GET", drafts, { token: ada.token })).body.data).toMatchObject([{ text: "Maybe later" }]);
    expect((await api(ada, "POST", `${T}/reply`, { text: "  ", send: true })).status).toBe(422);
  });

  it("refuses a reply where none can be sent, with the reason", async () => {
    const { T, seed } = await missiveTask();
    await hub.call("PUT", seed, {
      token: ada.token,
      body: { messages: thread.messages, reply: null, reply_unavailable: "This conversation is closed in Missive." },
    });
    expect((await api(ada, "GET", `${T}/thread`)).body.data.reply_unavailable).toBe("This conversation is closed in Missive.");
    const answer = await api(ada, "POST", `${T}/reply`, { text: "Hi", send: true });
    expect(answer.status).toBe(422);
    expect(answer.body.message).toBe("This conversation is closed in Missive.");
  });
});
