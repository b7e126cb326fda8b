// A task's files and comments in a real browser against the stand-in hub: a GPS photo, a plain PNG
// and a PDF added through "Browse" (the photo arrives without its metadata, the PNG byte for byte),
// a comment mentioning a teammate picked from the list, and the teammate's mention back showing the
// "Open" toast that lands on the comment box; a card already holding the most files it takes refusing
// one more with the hub's reason in the toast; the tray following the timer when the running session
// is switched to another task from another device; a description's images, the hub's shown and another
// address's fetched only when asked. And shrinkImage itself on photos the browser draws.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { build } from "esbuild";
import { hubApi, openPage, passFirstRun, repo, seedUsers, shots, signIn, startRun, until, withShot } from "./harness.mjs";

const people = {
  ada: { name: "Ada Lovelace", email: "ada@example.com", password: "analytical-engine" },
  bo: { name: "Bo Brown", email: "bo@example.com", password: "analytical-engine" },
};
// A 1x1 transparent PNG.
const PIXEL = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=", "base64");
let run;
let page;
const users = {};
let T;
/** A second card, filled to the most files a card holds. */
let full;

const api = async (who, method, path, body) => (await hubApi(run.hub, users[who].token)(method, path, body)).body;

/** An Exif block whose only entry points at a GPS block holding "N": enough to carry a location. */
function gpsExif() {
  const tiff = Buffer.alloc(44);
  tiff.write("MM", 0, "ascii");
  tiff.writeUInt16BE(42, 2);
  tiff.writeUInt32BE(8, 4);
  tiff.writeUInt16BE(1, 8); // IFD0: one entry
  tiff.writeUInt16BE(0x8825, 10); // GPS info
  tiff.writeUInt16BE(4, 12);
  tiff.writeUInt32BE(1, 14);
  tiff.writeUInt32BE(26, 18);
  tiff.writeUInt32BE(0, 22);
  tiff.writeUInt16BE(1, 26); // GPS IFD: one entry
  tiff.writeUInt16BE(1, 28); // latitude reference
  tiff.writeUInt16BE(2, 30);
  tiff.writeUInt32BE(2, 32);
  tiff.write("N\0", 36, "ascii");
  tiff.writeUInt32BE(0, 40);
  const body = Buffer.concat([Buffer.from("Exif\0\0", "binary"), tiff]);
  const head = Buffer.from([0xff, 0xe1, 0, 0]);
  head.writeUInt16BE(body.length + 2, 2);
  return Buffer.concat([head, body]);
}

before(async () => {
  run = await startRun();
  page = await openPage(run.browser.context, run.hub.url);
  [users.ada, users.bo] = await seedUsers(run.hub, [people.ada, people.bo]);
  const connection = (await api("ada", "GET", "/connections")).data[0].id;
  const board = (await api("ada", "POST", `/connections/${connection}/boards`, { name: "Launch" })).data;
  const space = (await api("ada", "POST", "/workspaces", { name: "Studio" })).data;
  await api("bo", "POST", "/workspaces/join", { code: space.join_code });
  await api("ada", "PUT", `/connections/${connection}/boards/${board.id}/share`, { workspace_id: space.id });
  const B = `/connections/${connection}/boards/${encodeURIComponent(board.id)}`;
  const task = (await api("ada", "POST", `${B}/tasks`, { title: "Poster", column_id: "todo" })).data;
  T = `${B}/tasks/${encodeURIComponent(task.id)}`;
  const sheets = (await api("ada", "POST", `${B}/tasks`, { title: "Contact sheets", column_id: "todo" })).data;
  full = {
    path: `${B}/tasks/${encodeURIComponent(sheets.id)}`,
    seed: `/__test/files/${connection}/${encodeURIComponent(board.id)}/${encodeURIComponent(sheets.id)}`,
  };

  await signIn(page, people.ada, { url: run.site.url });
  // The first-run question, when this build asks it, is answered with its default.
  await passFirstRun(page, { settle: 500 });
  await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Board" }).click({ timeout: 15_000 });
  await page.locator("[data-card]").first().waitFor();
});

after(() => run?.close());

test(
  "files and comments in the tray, and a teammate's mention leading back to the comment box",
  withShot(
    () => page,
    "tray-talk",
    async () => {
      // Photos drawn by the browser itself: a JPEG given a GPS block, and a plain PNG.
      const drawn = await page.evaluate(() => {
        const canvas = document.createElement("canvas");
        canvas.width = 400;
        canvas.height = 300;
        const g = canvas.getContext("2d");
        g.fillStyle = "#3a7";
        g.fillRect(0, 0, 400, 300);
        g.fillStyle = "#fff";
        g.fillRect(40, 40, 120, 80);
        return { jpeg: canvas.toDataURL("image/jpeg", 0.9), png: canvas.toDataURL("image/png") };
      });
      const jpeg = Buffer.from(drawn.jpeg.split(",")[1], "base64");
      const gpsJpeg = Buffer.concat([jpeg.subarray(0, 2), gpsExif(), jpeg.subarray(2)]);
      const png = Buffer.from(drawn.png.split(",")[1], "base64");
      assert.ok(gpsJpeg.includes(Buffer.from("Exif\0\0", "binary")));

      // Opened at its title's start, as a person does. The card's buttons appear as the pointer enters,
      // and on a one-line card of a shared board they reach its middle: a click there could land on
      // "Ask someone to pick this up" instead.
      await page.locator("[data-card]", { hasText: "Poster" }).click({ position: { x: 16, y: 14 } });
      const tray = page.getByRole("complementary", { name: "Poster" });
      await tray.getByRole("region", { name: "Files" }).waitFor();
      await tray.locator('input[type="file"]').setInputFiles([
        { name: "site.jpg", mimeType: "image/jpeg", buffer: gpsJpeg },
        { name: "plan.png", mimeType: "image/png", buffer: png },
        { name: "brief.pdf", mimeType: "application/pdf", buffer: Buffer.from("%PDF-1.4\n%%EOF\n") },
      ]);
      const files = await until(async () => {
        const list = (await api("ada", "GET", T)).data.attachments;
        return list.length === 3 ? list : null;
      }, "three files on the card");
      assert.deepEqual(
        files.map((f) => f.title),
        ["site.jpg", "plan.png", "brief.pdf"],
      );
      const stored = async (title) => Buffer.from(await (await fetch(files.find((f) => f.title === title).url)).arrayBuffer());
      const photo = await stored("site.jpg");
      assert.deepEqual([...photo.subarray(0, 2)], [0xff, 0xd8]);
      assert.ok(!photo.includes(Buffer.from("Exif", "binary")), "the stored photo still carries Exif");
      assert.ok((await stored("plan.png")).equals(png), "a plain PNG is stored byte for byte");
      await page.getByText("Added “brief.pdf” to the card.").waitFor();
      await tray.getByRole("button", { name: /See “site\.jpg”, added by Ada Lovelace/ }).waitFor();
      await tray.getByRole("button", { name: "brief.pdf 15 B" }).waitFor();

      // The photo viewer steps between the two photos and closes on Escape, leaving the tray open.
      await tray.getByRole("button", { name: /See “site\.jpg”/ }).click();
      const viewer = page.getByRole("dialog", { name: "site.jpg" });
      await viewer.getByText("1 of 2").waitFor();
      await page.keyboard.press("ArrowRight");
      await page.getByRole("dialog", { name: "plan.png" }).getByText("2 of 2").waitFor();
      await page.screenshot({ path: join(shots, "tray-photo-viewer.png") });
      await page.keyboard.press("Escape");
      await page.getByRole("dialog", { name: "plan.png" }).waitFor({ state: "detached" });

      // A comment mentioning Bo, picked from the list after "@".
      const box = tray.getByRole("textbox", { name: "Write a comment… type @ to mention someone" });
      await box.click();
      await box.pressSequentially("Over to @Bo");
      await page.getByRole("listbox", { name: "Mention someone" }).getByRole("option", { name: "Bo Brown" }).waitFor();
      await page.keyboard.press("Enter");
      await box.pressSequentially("for the print run");
      await page.keyboard.press("Control+Enter");
      const sent = await until(async () => (await api("ada", "GET", `${T}/comments`)).data[0], "the comment at the hub");
      assert.equal(sent.body, `Over to <@${users.bo.id}> for the print run`);
      assert.deepEqual(sent.mentions, [{ id: users.bo.id, name: "Bo Brown" }]);
      await tray.locator("li").filter({ hasText: "for the print run" }).getByText("@Bo Brown").waitFor();
      assert.equal(await box.inputValue(), "");
      await page.screenshot({ path: join(shots, "tray-files-comments.png") });

      // Bo answers with a mention of Ada while her tray is closed: the toast's Open lands on the box.
      await page.keyboard.press("Escape");
      await tray.waitFor({ state: "detached" });
      await api("bo", "POST", `${T}/comments`, { body: `<@${users.ada.id}> looks good, printing now` });
      const toast = page.getByRole("status").filter({ hasText: "Bo Brown mentioned you" }).first();
      await toast.getByRole("button", { name: "Open" }).click({ timeout: 15_000 });
      await page
        .getByRole("complementary", { name: /Poster/ })
        .getByText("looks good, printing now")
        .waitFor();
      await until(
        () => page.evaluate(() => document.activeElement?.getAttribute("aria-label") === "Write a comment… type @ to mention someone"),
        "the comment box focused",
      );
      const unread = (await api("ada", "GET", T)).data.comments_unread;
      assert.equal(unread, false);
    },
  ),
);

test(
  "a card holding the most files it takes refuses one more, and the toast gives the hub's reason",
  withShot(
    () => page,
    "tray-files-full",
    async () => {
      const pdf = Buffer.from("%PDF-1.4\n%%EOF\n").toString("base64");
      for (let i = 1; i <= 100; i++) {
        const made = await hubApi(run.hub, users.ada.token)("POST", full.seed, { title: `sheet-${i}.pdf`, base64: pdf });
        assert.equal(made.status, 201);
      }
      // The first test leaves the tray open on "Poster".
      const poster = page.getByRole("complementary", { name: /Poster/ });
      if (await poster.count()) {
        await page.keyboard.press("Escape");
        await poster.waitFor({ state: "detached" });
      }
      await page.locator("[data-card]", { hasText: "Contact sheets" }).click({ position: { x: 16, y: 14 } });
      const tray = page.getByRole("complementary", { name: "Contact sheets" });
      await tray.getByRole("button", { name: "sheet-100.pdf 15 B" }).waitFor();
      await tray
        .locator('input[type="file"]')
        .setInputFiles([{ name: "sheet-101.pdf", mimeType: "application/pdf", buffer: Buffer.from("%PDF-1.4\n%%EOF\n") }]);
      await page
        .getByRole("alert")
        .filter({ hasText: "“sheet-101.pdf” was not added: This card already holds 100 files, the most a card takes. Delete one to add another." })
        .first()
        .waitFor();
      assert.equal((await api("ada", "GET", full.path)).data.attachment_count, 100);
    },
  ),
);

test(
  "the tray on the timer's task follows the timer when another device switches it to another task",
  withShot(
    () => page,
    "tray-follows",
    async () => {
      const poster = (await api("ada", "GET", T)).data;
      const sheets = (await api("ada", "GET", full.path)).data;
      const board = (await api("ada", "GET", "/boards")).data.find((b) => b.id === poster.board_id);
      const ref = (task) => ({ connection_id: board.connection_id, board_id: board.id, board_name: board.name, task_id: task.id, task_title: task.title });
      const started = await hubApi(run.hub, users.ada.token)("POST", "/sessions", { ...ref(sheets), mode: "pomodoro" });
      assert.equal(started.status, 201);
      // The page learns of the timer, and the tray shows its task (the test before leaves it open there).
      await page.locator("aside:not([role])").getByText("Contact sheets").waitFor({ timeout: 15_000 });
      const tray = (name) => page.getByRole("complementary", { name });
      if (!(await tray("Contact sheets").count())) {
        if (await page.getByRole("complementary").count()) await page.keyboard.press("Escape");
        await page.locator("[data-card]", { hasText: "Contact sheets" }).click({ position: { x: 16, y: 14 } });
      }
      await tray("Contact sheets").waitFor();

      // Another device moves the timer on to the poster.
      const switched = await hubApi(run.hub, users.ada.token)("POST", `/sessions/${started.body.data.id}/switch`, ref(poster));
      assert.equal(switched.status, 200);
      await tray("Poster").waitFor({ timeout: 15_000 });
      await page.screenshot({ path: join(shots, "tray-follows.png") });
      assert.equal(await tray("Contact sheets").count(), 0);
    },
  ),
);

test(
  "a description's image from elsewhere is not fetched until the reader asks, while the hub's own file shows",
  withShot(
    () => page,
    "tray-description-images",
    async () => {
      // Another address on this machine, standing for a teammate's tracker or a device in the reader's network.
      const asked = [];
      const elsewhere = createServer((req, res) => {
        asked.push(req.url);
        res.writeHead(200, { "content-type": "image/png", "access-control-allow-origin": "*" }).end(PIXEL);
      });
      await new Promise((done) => elsewhere.listen(0, "127.0.0.1", done));
      const remote = `http://127.0.0.1:${elsewhere.address().port}`;
      const leaving = [];
      const watch = (request) => {
        if (request.url().startsWith(remote)) leaving.push(request.url());
      };
      page.on("request", watch);
      try {
        const poster = page.getByRole("complementary", { name: /Poster|Contact sheets/ });
        if (await poster.count()) {
          await page.keyboard.press("Escape");
          await poster.waitFor({ state: "detached" });
        }
        const connection = T.split("/")[2];
        const boardId = decodeURIComponent(T.split("/")[4]);
        const B = `/connections/${connection}/boards/${encodeURIComponent(boardId)}`;
        const card = (await api("ada", "POST", `${B}/tasks`, { title: "Site survey", column_id: "todo" })).data;
        const C = `${B}/tasks/${encodeURIComponent(card.id)}`;
        const seeded = await hubApi(run.hub, users.ada.token)(
          "POST",
          `/__test/files/${connection}/${encodeURIComponent(boardId)}/${encodeURIComponent(card.id)}`,
          {
            title: "map.png",
            base64: PIXEL.toString("base64"),
          },
        );
        assert.equal(seeded.status, 201);
        const description = `Before the visit:\n\n![router](${remote}/pixel.png?who=ada)\n\n![map](${seeded.body.data.url})\n`;
        assert.ok((await api("ada", "PATCH", C, { description })).data.description.includes(remote));

        await page.locator("[data-card]", { hasText: "Site survey" }).click({ position: { x: 16, y: 14 } });
        const tray = page.getByRole("complementary", { name: "Site survey" });
        // The hub's file is drawn at once in the description (as in the card's files).
        const described = tray.locator("[data-description]");
        const map = described.locator(`img[src="${seeded.body.data.url}"]`);
        await map.waitFor();
        await until(() => map.evaluate((img) => img.complete && img.naturalWidth === 1), "the hub's picture loaded");
        // The other address is a button, and nothing went there.
        const ask = described.getByRole("button", { name: `Show the image “router” from 127.0.0.1:${elsewhere.address().port}` });
        await ask.waitFor();
        assert.deepEqual(asked, []);
        assert.deepEqual(leaving, []);
        // Nor can anything else on the page load an image from there: its own policy names only the hub.
        const blocked = await page.evaluate(async (url) => {
          const img = new Image();
          const done = new Promise((r) => {
            img.onload = () => r("loaded");
            img.onerror = () => r("blocked");
          });
          img.src = url;
          return done;
        }, `${remote}/pixel.png?from=script`);
        assert.equal(blocked, "blocked");
        assert.deepEqual(asked, []);
        await page.screenshot({ path: join(shots, "tray-description-image-asked.png") });

        // Asked, that one picture comes, once, and shows.
        await ask.click();
        await until(
          () =>
            described
              .locator('img[src^="blob:"]')
              .count()
              .then((n) => n === 1),
          "the asked picture shown",
        );
        assert.deepEqual(asked, ["/pixel.png?who=ada"]);
      } finally {
        page.off("request", watch);
        await new Promise((done) => elsewhere.close(done));
      }
    },
  ),
);

test("shrinkImage in Chromium: large photos fitted, small plain ones untouched, HEIC named .jpg, unreadable ones refused", async () => {
  const bundled = await build({
    stdin: { contents: `export { shrinkImage } from "./shrink.ts";`, resolveDir: join(repo, "ui/boards/files"), loader: "ts" },
    bundle: true,
    format: "iife",
    globalName: "__files",
    target: "es2022",
    write: false,
    logLevel: "silent",
  });
  const blank = await run.browser.context.newPage();
  try {
    await blank.setContent("<!doctype html><title>shrink</title>");
    await blank.addScriptTag({ content: bundled.outputFiles[0].text });
    const results = await blank.evaluate(async () => {
      const drawn = (w, h, type) => {
        const canvas = document.createElement("canvas");
        canvas.width = w;
        canvas.height = h;
        const g = canvas.getContext("2d");
        g.fillStyle = "#c52";
        g.fillRect(0, 0, w, h);
        return new Promise((done) => canvas.toBlob(done, type, 0.9));
      };
      const describe = async (out, input) => {
        const bitmap = await createImageBitmap(out.blob).catch(() => null);
        const same = out.blob === input;
        return { name: out.name, type: out.blob.type, width: bitmap?.width ?? null, height: bitmap?.height ?? null, same };
      };
      const big = new File([await drawn(3000, 2000, "image/jpeg")], "big.jpg", { type: "image/jpeg" });
      const small = new File([await drawn(1200, 800, "image/png")], "small.png", { type: "image/png" });
      const heic = new File([await drawn(800, 600, "image/jpeg")], "IMG_1.HEIC", { type: "image/heic" });
      const pdf = new File(["%PDF-1.4"], "brief.pdf", { type: "application/pdf" });
      const out = [];
      for (const file of [big, small, heic, pdf]) out.push(await describe(await window.__files.shrinkImage(file, file.name), file));
      const broken = new File([new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3])], "broken.jpg", { type: "image/jpeg" });
      out.push(
        await window.__files.shrinkImage(broken, "broken.jpg").then(
          () => "sent",
          (e) => e.message,
        ),
      );
      return out;
    });
    assert.deepEqual(results, [
      { name: "big.jpg", type: "image/jpeg", width: 2560, height: 1707, same: false },
      { name: "small.png", type: "image/png", width: 1200, height: 800, same: true },
      { name: "IMG_1.jpg", type: "image/jpeg", width: 800, height: 600, same: false },
      { name: "brief.pdf", type: "application/pdf", width: null, height: null, same: true },
      "This photo couldn’t be read, so its location couldn’t be taken out.",
    ]);
  } finally {
    await blank.close();
  }
});
