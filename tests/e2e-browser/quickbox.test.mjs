// The quick box in a real browser against the stand-in hub: a typed line added with its start, length
// and label; a new task started from its title; a running pomodoro run switched to another task;
// a lunch break taken between sessions; a click aimed below the box right after typing lands there
// (the list floats over the screen), the page slowed down; and over a paused session the box grows
// over the screen as it is used, so a control under it acts at the first click.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hubApi, openPage, seedUsers, shots, signIn, startRun, withShot } from "./harness.mjs";

const ada = { name: "Ada Lovelace", email: "ada@example.com", password: "analytical-1843" };
let run;
let page;
let api;
let boardPath;

before(async () => {
  run = await startRun();
  const [seeded] = await seedUsers(run.hub, [ada]);
  api = hubApi(run.hub, seeded.token);
  // Focus blocks on, so starts are pomodoro runs with a rhythm that a new task can switch into.
  assert.equal((await api("PUT", "/me/settings", { blocks: true, default_mode: "pomodoro" })).status, 200);
  const connection = (await api("GET", "/connections")).body.data.find((c) => c.provider === "native");
  const board = (await api("POST", `/connections/${connection.id}/boards`, { name: "Home" })).body.data;
  const set = await api("PATCH", `/__test/boards/${connection.id}/${encodeURIComponent(board.id)}`, { dates: { start: true, due: true, time: true } });
  assert.equal(set.status, 200);
  boardPath = `/connections/${connection.id}/boards/${encodeURIComponent(board.id)}`;
  assert.equal((await api("POST", `${boardPath}/tasks`, { title: "Call the bank" })).status, 201);
  const due = new Date(Date.now() - 2 * 60_000).toISOString();
  assert.equal((await api("POST", `${boardPath}/tasks`, { title: "Ring the plumber", start_at: due, start_has_time: true })).status, 201);

  page = await openPage(run.browser.context, run.hub.url);
  await page.addInitScript(() => {
    if (!localStorage.getItem("vantle.startPrompts")) {
      localStorage.setItem("vantle.startPrompts", JSON.stringify({ state: { enabled: true, answered: [], notified: [], snoozed: {} }, version: 1 }));
    }
  });
});

after(() => run?.close());

async function waitFor(read, check, what) {
  for (let i = 0; i < 100; i += 1) {
    const value = await read();
    if (check(value)) return value;
    await new Promise((r) => setTimeout(r, 150));
  }
  throw new Error(`gave up waiting for ${what}`);
}

const active = async () => (await api("GET", "/sessions/active")).body;

test(
  "add a typed task, start one by its title, switch a running run to another and take lunch",
  withShot(
    () => page,
    "quickbox",
    async () => {
      await signIn(page, ada, { url: run.site.url });

      const box = page.getByPlaceholder("What are you working on?");
      await box.waitFor({ timeout: 20_000 });

      // The task whose start has come is announced on the Focus screen; Dismiss answers it.
      const prompt = page.locator("[data-start-prompt]");
      await prompt.getByText("Ring the plumber").waitFor();
      assert.match(await prompt.textContent(), /Task · due to start at \d\d:\d\d · Home/);
      await page.screenshot({ path: join(shots, "quickbox-prompt.png") });
      await prompt.getByRole("button", { name: "Dismiss" }).click();
      await prompt.waitFor({ state: "detached" });
      const zone = await page.evaluate(() => Intl.DateTimeFormat().resolvedOptions().timeZone);

      // Shift+Enter adds the typed task with its start, allotted minutes and label.
      await box.click();
      await box.fill("Write report tomorrow 2pm, 45 min #home");
      await page.locator("[data-token=start]").waitFor();
      await page.screenshot({ path: join(shots, "quickbox-typed.png") });
      await box.press("Shift+Enter");
      await page.getByText("Added “Write report” to Home.").waitFor();
      const tasks = (await api("GET", `${boardPath}/tasks`)).body.data;
      const report = tasks.find((t) => t.title === "Write report");
      assert.ok(report, "the task is on the board");
      assert.equal(report.allotted_minutes, 45);
      assert.deepEqual(report.labels, ["home"]);
      assert.equal(report.start_has_time, true);
      const local = (ms, opts) => new Intl.DateTimeFormat("en-GB", { timeZone: zone, ...opts }).format(new Date(ms));
      const tomorrow = local(Date.now() + 86_400_000, { year: "numeric", month: "2-digit", day: "2-digit" });
      assert.equal(local(Date.parse(report.start_at), { year: "numeric", month: "2-digit", day: "2-digit" }), tomorrow);
      assert.equal(local(Date.parse(report.start_at), { hour: "2-digit", minute: "2-digit", hourCycle: "h23" }), "14:00");

      // A title and Enter makes the task and starts its timer.
      await box.click();
      await box.fill("Plan the week");
      await box.press("Enter");
      const first = await waitFor(active, (s) => s.data?.task_title === "Plan the week", "the new task's session");
      assert.equal(first.data.mode, "pomodoro");

      // With the run going, a found task without a timer of its own switches into it.
      await box.click();
      await box.fill("Call the bank");
      const row = page.getByRole("option").filter({ hasText: "Call the bank" }).filter({ hasNotText: "Start a new task" });
      await row.waitFor();
      await row.click();
      await page.getByRole("alertdialog").waitFor();
      await page.screenshot({ path: join(shots, "quickbox-question.png") });
      await page.getByRole("button", { name: "Switch to this" }).click();
      const switched = await waitFor(active, (s) => s.data?.task_title === "Call the bank", "the switch");
      assert.equal(switched.data.run_id, first.data.run_id);
      assert.equal(switched.data.task_id, tasks.find((t) => t.title === "Call the bank").id, "the found task, not a new one");

      // Ended through the timer words, then "lunch" takes a 45-minute break on the hub.
      await box.click();
      await box.fill("stop");
      await page.getByRole("option", { name: /tear off the receipt/ }).waitFor();
      await box.press("Enter");
      await waitFor(active, (s) => s.data === null, "the stop");
      await box.click();
      await box.fill("lunch");
      await page.getByRole("option", { name: /Lunch for 45 min/ }).waitFor();
      await box.press("Enter");
      const lunch = await waitFor(active, (s) => s.break !== null && s.break !== undefined, "the break");
      assert.equal(lunch.break.minutes, 45);
      await page.screenshot({ path: join(shots, "quickbox-break.png") });
    },
  ),
);

test(
  "a click right after typing lands on what it was aimed at, the page slowed down",
  withShot(
    () => page,
    "quickbox-click",
    async () => {
      // A task starts (after the story above: its receipt is filed, its lunch break ends), so the
      // session's controls sit under the box.
      const box = page.getByPlaceholder("What are you working on?");
      await box.click();
      await box.fill("Call the bank");
      await page.getByRole("option").filter({ hasText: "Call the bank" }).filter({ hasNotText: "Start a new task" }).first().click();
      await waitFor(active, (s) => s.data?.task_title === "Call the bank", "the start");
      await page.getByRole("button", { name: "Interruption" }).waitFor();

      const cdp = await page.context().newCDPSession(page);
      await cdp.send("Emulation.setCPUThrottlingRate", { rate: 6 });
      try {
        await box.click();
        await box.pressSequentially("Ring", { delay: 20 });
        // The list is open over the screen; the button keeps its place under it.
        await page.locator("[data-quick-list]").waitFor();
        await page.getByRole("button", { name: "Interruption" }).click();
        const paused = await waitFor(active, (s) => s.data?.events?.at(-1)?.type === "pause", "the pause from the first click");
        assert.equal(paused.data.task_title, "Call the bank");
        await page.getByRole("button", { name: "Resume" }).waitFor();
        assert.equal(await page.locator("[data-quick-list]").count(), 0, "the list closed as the box lost focus");
      } finally {
        await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
      }
    },
  ),
);

/**
 * Runs `body` with the page's processor slowed `rate` times (the browser's own throttling), as on a
 * loaded machine: a render a keystroke asks for may still be on its way when the next key comes.
 */
async function throttled(rate, body) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate });
  try {
    return await body();
  } finally {
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    await cdp.detach();
  }
}

test(
  "on a slowed page, Enter right after typing starts the whole title typed",
  withShot(
    () => page,
    "quickbox-throttled",
    async () => {
      // What the tests before left going ends first (the hub tells the page), so a start begins at once.
      const left = await active();
      if (left.data) assert.equal((await api("POST", `/sessions/${left.data.id}/events`, { type: "stop" })).status, 200);
      if (left.break) assert.equal((await api("DELETE", "/break")).status < 300, true);
      const idle = page.locator("[data-testid=focus-screen][data-mode=idle]");
      const receipt = page.getByTestId("receipt-card");
      /** Keeps a receipt that shows (time only here), then waits for the start view. */
      const toStartView = async () => {
        await idle.or(receipt).first().waitFor({ timeout: 20_000 });
        if (await receipt.isVisible()) await receipt.getByRole("button", { name: "Done", exact: true }).click();
        await idle.waitFor({ timeout: 20_000 });
      };
      await toStartView();
      const box = page.getByPlaceholder("What are you working on?");

      const cases = [
        // Keys as fast as they come, each sent without waiting for the page to draw the one before.
        ["typed", "Draft the quarterly report", (text) => Promise.all([...text].map((ch) => page.keyboard.press(ch === " " ? "Space" : ch)))],
        // The whole text in one go, as a paste or an input method puts it.
        ["pasted", "Review the supplier contract", (text) => page.keyboard.insertText(text)],
      ];
      // The page's own writes on their way (a start goes on with the card's move after the hub holds the
      // session): a stop from the hub's side meeting one of them turns into a receipt shown late.
      let writing = 0;
      const isWrite = (r) => r.method() !== "GET" && r.url().includes("/api/");
      page.on("request", (r) => isWrite(r) && (writing += 1));
      for (const ended of ["requestfinished", "requestfailed"]) page.on(ended, (r) => isWrite(r) && (writing -= 1));
      /** The page shows the session of `title` and has sent all it meant to for it. */
      const settledOn = async (title) => {
        const shown = page.getByTestId("session-title").filter({ hasText: title });
        for (let quiet = 0; quiet < 3;) {
          await shown.waitFor({ timeout: 20_000 });
          quiet = writing === 0 ? quiet + 1 : 0;
          await page.waitForTimeout(200);
        }
      };
      for (const [how, title, put] of cases) {
        await box.fill("");
        await throttled(20, async () => {
          await put(title);
          await page.keyboard.press("Enter");
        });
        const started = await waitFor(active, (s) => s.data !== null && s.data !== undefined, `the ${how} title's session`);
        assert.equal(started.data.task_title, title, `the session of the ${how} title`);
        const tasks = (await api("GET", `${boardPath}/tasks`)).body.data.map((t) => t.title);
        assert.ok(tasks.includes(title), `the ${how} title is a task of its own (${tasks.join(", ")})`);
        // Ended from the hub's side, so the next start is a plain one again.
        await settledOn(title);
        assert.equal((await api("POST", `/sessions/${started.data.id}/events`, { type: "stop" })).status, 200);
        await toStartView();
      }
    },
  ),
);

test(
  "over a paused session the box grows over the screen, and a control below acts at the first click",
  withShot(
    () => page,
    "quickbox-grow",
    async () => {
      // A session paused twelve minutes ago, started from the hub's side: "Forgot to resume?" offers 10 min.
      const left = await active();
      if (left.data) assert.equal((await api("POST", `/sessions/${left.data.id}/events`, { type: "stop" })).status, 200);
      if (left.break) assert.equal((await api("DELETE", "/break")).status < 300, true);
      const task = (await api("GET", `${boardPath}/tasks`)).body.data.find((t) => t.title === "Call the bank");
      const board = (await api("GET", "/boards")).body.data.find((b) => b.name === "Home");
      const at = Date.now();
      const started = await api("POST", "/sessions", {
        connection_id: board.connection_id,
        board_id: board.id,
        board_name: board.name,
        task_id: task.id,
        task_title: task.title,
        mode: "pomodoro",
        at: at - 15 * 60_000,
      });
      assert.equal(started.status, 201);
      assert.equal((await api("POST", `/sessions/${started.body.data.id}/events`, { type: "pause", at: at - 12 * 60_000 })).status, 200);

      const receipt = page.getByTestId("receipt-card");
      const back = page.getByRole("button", { name: "10 min ago" });
      await back.or(receipt).first().waitFor({ timeout: 20_000 });
      if (await receipt.isVisible()) await receipt.getByRole("button", { name: "Done", exact: true }).click();
      await back.waitFor({ timeout: 20_000 });
      const where = async () => (await back.boundingBox()).y;
      const before = await where();

      await throttled(6, async () => {
        const box = page.getByPlaceholder("What are you working on?");
        await box.click();
        await box.pressSequentially("Ring", { delay: 20 });
        await page.locator("[data-quick-list]").waitFor();
        // Typed away again: the box, still in use, shows its card and chips over the screen.
        await box.press("Control+a");
        await box.press("Backspace");
        await page.screenshot({ path: join(shots, "quickbox-grown.png") });
        assert.equal(await where(), before, "the screen under the box did not move");
        await back.click();
      });
      const resumed = await waitFor(active, (s) => s.data?.events?.at(-1)?.type === "resume", "the resume from the first click");
      const backAt = resumed.data.events.at(-1).at;
      assert.ok(Math.abs(backAt - (at - 10 * 60_000)) < 60_000, `back ten minutes ago (${new Date(backAt).toISOString()})`);
    },
  ),
);
