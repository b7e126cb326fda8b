// The Focus screen in a real browser against the stand-in hub: start a task from the start view, watch
// the ring count and the header's time on the task, take an interruption with a reason, resume, end the
// session and get its receipt; the money a running timer shows; a run's break emptying its ring; the
// live channel, stalled and cut under a slowed page, back to "Live" each time; a stop made elsewhere
// that a late read of the timer does not undo; sessions started and stopped elsewhere faster than the
// screen's views fade, each shown; and the start options reaching the hub from a card.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hubApi, openPage, seedUsers, sessionEventAnswered, shots, signIn, startRun, until, withShot } from "./harness.mjs";

const grace = { name: "Grace Hopper", email: "grace@example.com", password: "compiler-1952" };
let run;
let page;
let api;
let graceId;

before(async () => {
  run = await startRun();
  const [seeded] = await seedUsers(run.hub, [grace]);
  graceId = seeded.id;
  api = hubApi(run.hub, seeded.token);
  // Focus blocks on, pomodoro by default: the start view starts a pomodoro run.
  const settings = await api("PUT", "/me/settings", { blocks: true, default_mode: "pomodoro" });
  assert.equal(settings.status, 200);
  const connection = (await api("GET", "/connections")).body.data.find((c) => c.provider === "native");
  const board = (await api("POST", `/connections/${connection.id}/boards`, { name: "Client work" })).body.data;
  const task = await api("POST", `/connections/${connection.id}/boards/${board.id}/tasks`, { title: "Write the report", column_id: "doing" });
  assert.equal(task.status, 201);

  page = await openPage(run.browser.context, run.hub.url);
  // The page's live channel passes through here, so a test can hold what the hub sends on it.
  await page.routeWebSocket(/\/app\//, (ws) => {
    const hub = ws.connectToServer();
    ws.onMessage((m) => hub.send(m));
    hub.onMessage((m) => (channel.held ? channel.held.push(m) : ws.send(m)));
    ws.onClose(() => hub.close());
    hub.onClose((code, reason) => ws.close({ code, reason }));
    channel.sockets.push(ws);
  });
});

/** The live channel's frames from the hub: held while `held` is a list, else passed on at once. */
const channel = { held: null, sockets: [] };

after(() => run?.close());

const clockText = () => page.getByTestId("ring-clock").textContent();

test(
  "start a task from the start view, interrupt it with a reason, resume, end it and read the receipt",
  withShot(
    () => page,
    "focus",
    async () => {
      await signIn(page, grace, { url: run.site.url });

      // Nothing runs: the start view lists the task in its doing column.
      const picks = page.getByTestId("start-picks");
      await picks.getByText("Write the report").waitFor({ timeout: 15_000 });
      await page.screenshot({ path: join(shots, "focus-start-view.png") });
      await picks.getByRole("button", { name: "Start Write the report" }).click();

      // The running session: its ring counts down.
      await page.getByTestId("session-view").waitFor();
      await page.getByTestId("session-title").getByText("Write the report").waitFor();
      const first = await clockText();
      await page.waitForFunction((before) => document.querySelector("[data-testid=ring-clock]")?.textContent !== before, first);
      assert.match(await page.getByTestId("ring-caption").textContent(), /^Focus$/);
      // The header carries the time on the running task.
      const onTask = page.locator("header").getByTitle("Time on the task the timer is on");
      await onTask.waitFor();
      await page.waitForFunction(() => {
        const text = document.querySelector('header [title="Time on the task the timer is on"]')?.textContent ?? "";
        return /^\d\d:\d\d$/.test(text) && text !== "00:00";
      });
      await page.screenshot({ path: join(shots, "focus-running.png") });

      await sessionEventAnswered(page, () => page.getByRole("button", { name: "Interruption" }).click());
      await page.getByTestId("reason-chips").waitFor();
      await page.getByTestId("reason-chips").getByRole("button", { name: "Call" }).click();
      await page.getByTestId("reason-chips").getByRole("button", { name: "Call", pressed: true }).waitFor();
      assert.match(await page.getByTestId("ring-caption").textContent(), / left$/);
      await page.screenshot({ path: join(shots, "focus-paused.png") });

      await page.getByRole("button", { name: "Resume" }).click();
      await page.getByRole("button", { name: "Interruption" }).waitFor();
      await page.getByRole("button", { name: "End session" }).click();

      // The receipt of the stopped session takes the screen.
      await page.getByTestId("receipt-card").waitFor();
      await page.screenshot({ path: join(shots, "focus-receipt.png") });

      // The hub holds the session's story in order (the receipt shows before the stop's answer is back).
      const sessions = await until(async () => {
        const list = (await api("GET", "/sessions")).body.data;
        return list.some((s) => s.events.at(-1)?.type === "stop") ? list : null;
      }, "the stopped session on the hub");
      assert.equal(sessions.length, 1);
      assert.deepEqual(
        sessions[0].events.map((e) => e.type),
        ["start", "pause", "label", "resume", "stop"],
      );
      assert.equal(sessions[0].events[2].reason, "Call");
    },
  ),
);

test(
  "the money shown while a timer runs on a board billing £90/h is what its receipt and the hub bill",
  withShot(
    () => page,
    "focus-money",
    async () => {
      // The receipt of the first test, if it is still on screen, is answered.
      const done = page.getByRole("button", { name: "Done", exact: true });
      if (await done.isVisible()) {
        await done.click();
        await page.getByTestId("receipt-card").waitFor({ state: "detached", timeout: 15_000 });
      }

      // A board linked to a client at £90 an hour, one task on it, and an open timer started on it ten
      // minutes ago (the user's own rate stays at £60).
      const billing = (await api("POST", "/__test/billing/connections", {})).body.data;
      const connection = (await api("GET", "/connections")).body.data.find((c) => c.provider === "native");
      const board = (await api("POST", `/connections/${connection.id}/boards`, { name: "Acme retainer" })).body.data;
      const B = `/connections/${connection.id}/boards/${board.id}`;
      const linked = await api("PUT", `${B}/link`, {
        billing_connection_id: billing.id,
        client_id: billing.clients[0].id,
        client_name: billing.clients[0].name,
        hourly_rate: 90,
      });
      assert.equal(linked.status, 200);
      const task = (await api("POST", `${B}/tasks`, { title: "Fix the checkout", column_id: "doing" })).body.data;
      const started = await api("POST", "/sessions", {
        connection_id: connection.id,
        board_id: board.id,
        board_name: board.name,
        task_id: task.id,
        task_title: task.title,
        mode: "open",
        at: Date.now() - 10 * 60_000,
      });
      assert.equal(started.status, 201);

      // Ten minutes bill fifteen by the default rounding: £22.50 at the board's rate, not £15.00 at the user's.
      await page.getByTestId("session-title").getByText("Fix the checkout").waitFor({ timeout: 15_000 });
      const running = page.getByTestId("billable-so-far");
      await running.waitFor({ timeout: 15_000 });
      const shown = (await running.textContent()).replace(/\s+/g, " ").trim();
      assert.equal(shown, "£22.50 15 min");
      await page.screenshot({ path: join(shots, "focus-money-running.png") });

      await page.getByRole("button", { name: "Stop", exact: true }).click();
      await page.getByTestId("receipt-card").waitFor({ timeout: 15_000 });
      const stored = await until(
        async () => (await api("GET", "/sessions")).body.data.find((s) => s.task_id === task.id && s.status === "unbilled"),
        "the stopped session on the hub",
      );
      assert.equal(stored.amount, 22.5);
      assert.equal(stored.billable_minutes, 15);
      await page.waitForFunction(() => document.querySelector("[data-testid=receipt-amount]")?.textContent === "£22.50", null, { timeout: 15_000 });
      assert.ok(shown.startsWith(await page.getByTestId("receipt-amount").textContent()));
      await page.screenshot({ path: join(shots, "focus-money-receipt.png") });
    },
  ),
);

/** Ends what runs on the hub's side and answers a receipt left on the screen, back to the start view. */
async function fromTheStart() {
  const left = (await api("GET", "/sessions/active")).body;
  if (left.data) assert.equal((await api("POST", `/sessions/${left.data.id}/events`, { type: "stop" })).status, 200);
  const receipt = page.getByTestId("receipt-card");
  const idle = page.locator("[data-testid=focus-screen][data-mode=idle]");
  await idle.or(receipt).first().waitFor({ timeout: 20_000 });
  // A receipt that bills is kept for later; any other is done with.
  if (await receipt.isVisible()) await receipt.getByRole("button", { name: /^(Done|Keep for later)$/ }).click();
  await idle.waitFor({ timeout: 20_000 });
}

/** A session on "Write the report" started through the hub `minutesAgo` minutes ago. */
async function startedOnHub(mode, minutesAgo) {
  const connection = (await api("GET", "/connections")).body.data.find((c) => c.provider === "native");
  const board = (await api("GET", "/boards")).body.data.find((b) => b.name === "Client work");
  const task = (await api("GET", `/connections/${connection.id}/boards/${board.id}/tasks`)).body.data.find((t) => t.title === "Write the report");
  const started = await api("POST", "/sessions", {
    connection_id: connection.id,
    board_id: board.id,
    board_name: board.name,
    task_id: task.id,
    task_title: task.title,
    mode,
    at: Date.now() - minutesAgo * 60_000,
  });
  assert.equal(started.status, 201);
  return started.body.data;
}

test(
  "a run's break empties its ring: its arc read seconds apart has shrunk, nothing drawn over it",
  withShot(
    () => page,
    "focus-break",
    async () => {
      await fromTheStart();
      // A block of 25 minutes done two minutes ago: its 5-minute break began by itself at the bell.
      await startedOnHub("pomodoro", 27);
      await page
        .getByTestId("ring-caption")
        .filter({ hasText: /^Step away · back at / })
        .waitFor({ timeout: 15_000 });
      // Where the break's arc ends, in degrees clockwise from 12 o'clock on the ring's 360-unit square.
      const arcEnd = () =>
        page.evaluate(() => {
          const d = document.querySelector('[data-part="break"][data-tip] path')?.getAttribute("d") ?? "";
          const [x, y] = d.split(" ").slice(-2).map(Number);
          return ((Math.atan2(x - 180, 180 - y) * 180) / Math.PI + 360) % 360;
        });
      const first = await arcEnd();
      assert.ok(first > 190 && first < 260, `three fifths of the break left (${first}°)`);
      assert.equal(await page.locator('[data-testid=timer-ring] [data-part="focus"]').count(), 0, "no focus arc over the break's");
      await page.waitForTimeout(3_000);
      const second = await arcEnd();
      await page.screenshot({ path: join(shots, "focus-break.png") });
      // Three seconds of a five-minute break are 3.6°.
      assert.ok(first - second > 1.5 && first - second < 10, `the arc shrank from ${first}° to ${second}°`);
    },
  ),
);

test(
  "the live channel stalled and cut under a slowed page comes back to Live, and stays Live after a write",
  withShot(
    () => page,
    "focus-live",
    async () => {
      await fromTheStart();
      const status = () => page.locator("aside").getByRole("img").first().getAttribute("aria-label");
      const says = (text, timeout = 15_000) =>
        page.waitForFunction((t) => document.querySelector("aside [role=img]")?.getAttribute("aria-label") === t, text, { timeout });
      const live = "Live updates on";
      await startedOnHub("open", 1);
      await page.getByRole("button", { name: "Interruption" }).waitFor({ timeout: 15_000 });
      await says(live);

      const cdp = await page.context().newCDPSession(page);
      await cdp.send("Emulation.setCPUThrottlingRate", { rate: 6 });
      try {
        // Stalled: the page's pause reaches the hub, its announcement does not reach the page.
        channel.held = [];
        await sessionEventAnswered(page, () => page.getByRole("button", { name: "Interruption" }).click());
        await says("Connected, but live updates are not arriving. Checking every few seconds instead");
        await page.screenshot({ path: join(shots, "focus-live-stalled.png") });
        const held = channel.held;
        channel.held = null;
        for (const frame of held) channel.sockets.at(-1).send(frame);
        await says(live);

        // Cut: the hub drops the socket; the page connects and subscribes again by itself.
        assert.equal((await api("POST", "/__test/realtime/drop", { user_id: graceId })).body.dropped, 1);
        await says("Connected. Checking every few seconds until the first live update arrives", 75_000);
        // Its own write's announcement proves the link, however soon it lands against the write's answer.
        await sessionEventAnswered(page, () => page.getByRole("button", { name: "Resume" }).click());
        await says(live);
        await page.waitForTimeout(7_000);
        assert.equal(await status(), live);
      } finally {
        await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
        await cdp.detach();
      }
    },
  ),
);

test(
  "a stop made on another device holds over a read of the timer that the hub answered before it and that lands after",
  withShot(
    () => page,
    "focus-overtaken-read",
    async () => {
      await fromTheStart();
      await startedOnHub("open", 1);
      await page.getByRole("button", { name: "Interruption" }).waitFor({ timeout: 15_000 });

      // The page's reads of the running session from here on are answered by the hub at once and handed
      // to the page only later; going to the board and back to Focus reads it again.
      const held = [];
      let holding = true;
      const active = "**/api/sessions/active";
      await page.route(active, async (route) => {
        const response = await route.fetch();
        if (holding) held.push({ route, response });
        else await route.fulfill({ response });
      });
      const nav = (name) => page.getByRole("navigation", { name: "Main" }).getByRole("button", { name, exact: true }).click();
      await nav("Board");
      await nav("Focus");
      await until(() => held.length > 0, "a read of the running session on its way");

      // Stopped on another device: the page hears of it on the live link while its reads are out.
      const running = (await api("GET", "/sessions/active")).body.data;
      assert.equal((await api("POST", `/sessions/${running.id}/events`, { type: "stop" })).status, 200);
      // (The screen's mode turns at once; the new view then fades in.)
      await page.locator("[data-testid=focus-screen]:not([data-mode=timer])").waitFor({ timeout: 15_000 });

      // The reads land, with the session running as the hub had it before the stop: the page keeps the stop.
      holding = false;
      const landed = held.map(({ route }) => new Promise((done) => page.on("requestfinished", (r) => r === route.request() && done())));
      for (const { route, response } of held) await route.fulfill({ response });
      await Promise.all(landed);
      await page.unroute(active);
      await page.evaluate(() => new Promise((done) => setTimeout(() => setTimeout(done, 0), 0)));
      assert.notEqual(await page.getByTestId("focus-screen").getAttribute("data-mode"), "timer", "the stopped session shows as running again");
    },
  ),
);

test(
  "sessions started, stopped and started again elsewhere within a fade each show at once, the page slowed down",
  withShot(
    () => page,
    "focus-quick-turns",
    async () => {
      await fromTheStart();
      /** The views on the screen, by what each shows ("idle", "timer:<id>", …), once they are only `expected`. */
      const showsOnly = (expected) =>
        page.waitForFunction((key) => [...document.querySelectorAll("[data-view]")].map((v) => v.getAttribute("data-view")).join() === key, expected, {
          timeout: 15_000,
        });
      const mode = (name) => page.locator(`[data-testid=focus-screen][data-mode=${name}]`).waitFor({ timeout: 15_000 });
      const stop = async (session) => assert.equal((await api("POST", `/sessions/${session.id}/events`, { type: "stop" })).status, 200);

      const cdp = await page.context().newCDPSession(page);
      await cdp.send("Emulation.setCPUThrottlingRate", { rate: 10 });
      try {
        for (let turn = 0; turn < 6; turn += 1) {
          // Another device starts a session, stops it as its view fades in, and starts the next one as
          // the start view fades back: each turn of the screen's mode lands within the fade of the last.
          const first = await startedOnHub("open", 0);
          await page.locator(`[data-view="timer:${first.id}"]`).waitFor({ state: "attached", timeout: 15_000 });
          await stop(first);
          await mode("idle");
          const second = await startedOnHub("open", 0);
          await showsOnly(`timer:${second.id}`);
          await stop(second);
          await showsOnly("idle");
        }
      } finally {
        await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
        await cdp.detach();
      }
    },
  ),
);

/** The session running on the hub for the card of that title, once there is one. */
const runningOn = (title) =>
  until(async () => {
    const running = (await api("GET", "/sessions/active")).body.data;
    return running?.task_title === title ? running : null;
  }, `a timer on “${title}”`);

/** Stops the running session on the hub, as another window would; the page hears it on the live link. */
async function stopOnHub() {
  const running = (await api("GET", "/sessions/active")).body.data;
  if (running) assert.equal((await api("POST", `/sessions/${running.id}/events`, { type: "stop" })).status, 200);
  await page.getByTestId("start-picks").or(page.getByTestId("receipt-card")).first().waitFor({ timeout: 15_000 });
}

/** Sets the session-only lengths in the Focus screen's "Change" dialog. */
async function setLengths(lengths) {
  await page.getByRole("button", { name: "Change", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "Lengths for the next session" });
  for (const [label, value] of Object.entries(lengths)) {
    const field = dialog.getByLabel(label, { exact: true });
    await field.fill(String(value));
    await field.press("Enter");
  }
  await dialog.getByRole("button", { name: "Done" }).click();
  await dialog.waitFor({ state: "detached" });
}

/** Puts a receipt still on screen away: done with, or kept for later where it bills. */
async function answerReceipt() {
  if (!(await page.getByTestId("receipt-card").isVisible())) return;
  await page
    .getByRole("button", { name: /^(Done|Keep for later)$/ })
    .first()
    .click();
  await page.getByTestId("receipt-card").waitFor({ state: "detached", timeout: 15_000 });
}

test(
  "the lengths for this session and Private, chosen on Focus, reach the hub from a card's Start and its timer picker",
  withShot(
    () => page,
    "focus-card-starts",
    async () => {
      await answerReceipt();
      await stopOnHub();
      // A team space with a board of its own.
      const space = (await api("POST", "/workspaces", { name: "Studio" })).body.data;
      const connection = (await api("GET", "/connections")).body.data.find((c) => c.provider === "native");
      const board = (await api("POST", `/connections/${connection.id}/boards`, { name: "Studio jobs", workspace_id: space.id })).body.data;
      const B = `/connections/${connection.id}/boards/${board.id}`;
      assert.equal((await api("POST", `${B}/tasks`, { title: "Paint the door", column_id: "todo" })).status, 201);

      // Into the space; on Focus: Private, and a block of 40 with breaks of 3 and 20 every 2 blocks.
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Focus", exact: true }).click();
      await page.locator("[title='Switch space'], [data-tip='Switch space']").first().click();
      await page.getByRole("menuitemradio", { name: "Studio" }).click({ timeout: 15_000 });
      await page.getByRole("switch", { name: "Private" }).click({ timeout: 15_000 });
      await setLengths({ Block: 40, "Short break": 3, "Long break": 20, "Long break every": 2 });
      await page.getByText("Blocks 40 min · breaks 3 min · this session only").waitFor();
      await page.screenshot({ path: join(shots, "focus-card-starts-options.png") });

      // The card's own Start on its board.
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Board", exact: true }).click();
      const door = page.locator("[data-card]", { hasText: "Paint the door" }).first();
      await door.hover({ timeout: 15_000 });
      await door.getByRole("button", { name: "Start timer" }).click();
      const started = await runningOn("Paint the door");
      assert.deepEqual(
        [
          started.mode,
          started.work_minutes,
          started.rhythm?.short_break_minutes,
          started.rhythm?.long_break_minutes,
          started.rhythm?.long_break_every,
          started.private,
        ],
        ["pomodoro", 40, 3, 20, 2, true],
      );
      await stopOnHub();

      // The card's timer picker: "Travel there first", private still.
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Board", exact: true }).click();
      await door.hover({ timeout: 15_000 });
      await door.getByRole("button", { name: "Start with a different timer" }).click();
      const picker = page.getByRole("dialog", { name: "Timer for this session" });
      await picker.getByRole("switch", { name: "Travel there first" }).click();
      await page.screenshot({ path: join(shots, "focus-card-starts-picker.png") });
      await picker.getByRole("button", { name: "Start travel" }).click();
      const travel = await runningOn("Paint the door");
      assert.deepEqual([travel.kind, travel.mode, travel.private], ["travel", "open", true]);
      await stopOnHub();

      // The picker's pomodoro carries the session's breaks too.
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Board", exact: true }).click();
      await door.hover({ timeout: 15_000 });
      await door.getByRole("button", { name: "Start with a different timer" }).click();
      await picker.getByRole("button", { name: "Start pomodoro · 40m" }).click();
      const picked = await runningOn("Paint the door");
      assert.deepEqual([picked.mode, picked.work_minutes, picked.rhythm?.short_break_minutes, picked.private], ["pomodoro", 40, 3, true]);
      await stopOnHub();

      // Back to the personal space for what follows.
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Focus", exact: true }).click();
      await page.locator("[title='Switch space'], [data-tip='Switch space']").first().click();
      await page.getByRole("menuitemradio", { name: "Personal" }).click();
    },
  ),
);

test(
  "at the bell of a five-minute block started with a one-minute break for this session, the screen says so",
  withShot(
    () => page,
    "focus-bell-lengths",
    async () => {
      await answerReceipt();
      await stopOnHub();
      // The page's clock is the test's from here, so the block's five minutes pass at once; the
      // session-only lengths live in the window's memory, so they are chosen after the reload (and the
      // sign-in, which a plain browser does not keep).
      await page.clock.install();
      await page.reload();
      await signIn(page, grace);
      await page.getByTestId("start-picks").getByText("Write the report").first().waitFor({ timeout: 20_000 });
      await setLengths({ Block: 5, "Short break": 1 });
      await page.getByText("Blocks 5 min · breaks 1 min · this session only").waitFor();
      // Its row under Doing (it is under Recent too).
      await page.getByTestId("start-picks").getByRole("button", { name: "Start Write the report" }).first().click();
      await page.getByTestId("session-view").waitFor({ timeout: 15_000 });
      const session = await runningOn("Write the report");
      assert.deepEqual([session.work_minutes, session.rhythm?.short_break_minutes], [5, 1]);

      // Five minutes on, for the page and the hub alike: the bell, and the one-minute break it offers.
      await page.clock.fastForward(5 * 60_000 + 1_000);
      assert.equal((await api("PUT", "/__test/clock", { now: await page.evaluate(() => Date.now()) })).status, 200);
      await page
        .getByTestId("session-view")
        .getByText(/Block 1 done\s*1 minute break/)
        .waitFor({ timeout: 15_000 });
      await page.screenshot({ path: join(shots, "focus-bell-lengths.png") });
      assert.doesNotMatch(await page.getByTestId("session-view").textContent(), /5 minute break/);
    },
  ),
);
