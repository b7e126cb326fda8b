// The board in a real browser against the stand-in hub: add a task, drag cards across and within
// columns, move two picked cards from the picked bar, edit a card in the tray, delete a status
// whose cards go where the user says, and finish a heading whose last subtask another window
// completed. The hub's own answers are checked after each step.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hubApi, openPage, seedUsers, shots, signIn, startRun, until, withShot } from "./harness.mjs";

const ada = { name: "Ada Lovelace", email: "ada@example.com", password: "analytical-engine" };
const bo = { name: "Bo Brown", email: "bo@example.com", password: "analytical-engine" };
let run;
let page;
let other;
let asAda;
let boToken;
let B;

const api = async (method, path, body) => (await asAda(method, path, body)).body;
const cards = async () => (await api("GET", `${B}/tasks`)).data;
const column = async (id) => (await cards()).filter((t) => t.column_id === id).map((t) => t.title);

before(async () => {
  run = await startRun();
  page = await openPage(run.browser.context, run.hub.url);

  const seeded = await seedUsers(run.hub, [ada, bo]);
  asAda = hubApi(run.hub, seeded[0].token);
  boToken = seeded[1].token;
  // The first-run question answered, so it does not cover the board.
  await api("PUT", "/me/settings", { blocks: false, default_mode: "open" });
  const connection = (await api("GET", "/connections")).data[0].id;
  const board = (await api("POST", `/connections/${connection}/boards`, { name: "Client / Launch" })).data;
  B = `/connections/${connection}/boards/${encodeURIComponent(board.id)}`;
  for (const title of ["Write brief", "Call Sam", "Draft quote"]) await api("POST", `${B}/tasks`, { title, column_id: "todo" });

  await signIn(page, ada, { url: run.site.url });
  await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Board" }).click({ timeout: 15_000 });
  await page.locator("[data-card]").first().waitFor();
});

after(async () => {
  await other?.close();
  await run?.close();
});

const card = (title) => page.locator("[data-card]", { hasText: title }).first();
const list = (columnId) => page.locator(`[data-list="${columnId}"]`);

/** Drags a card with the mouse in small steps so the board sees the move, dropping its top edge at `y`. */
async function drag(title, toX, toY, whileHeld = async () => {}) {
  const box = await card(title).boundingBox();
  await page.mouse.move(box.x + 20, box.y + 12);
  await page.mouse.down();
  await page.mouse.move(box.x + 30, box.y + 22, { steps: 3 });
  await page.mouse.move(toX, toY, { steps: 12 });
  await page.waitForTimeout(50);
  await page.mouse.move(toX, toY + 1);
  await whileHeld();
  await page.mouse.up();
}

test(
  "adds a task with the New task panel",
  withShot(
    () => page,
    "board-add",
    async () => {
      await page.getByRole("button", { name: "New task" }).click();
      await page.getByRole("dialog", { name: "New task" }).locator("input").first().fill("Order samples #ops");
      await page.keyboard.press("Enter");
      await until(async () => (await column("todo")).includes("Order samples"), "the new task on the hub");
      const made = (await cards()).find((t) => t.title === "Order samples");
      assert.deepEqual(made.labels, ["ops"]);
      await page.keyboard.press("Escape");
      await card("Order samples").waitFor();
      await page.screenshot({ path: join(shots, "board-kanban.png") });
      // Every column's name stands on one line, Done's (which has fewer buttons of its own) too.
      const names = await page
        .locator("section[data-column] header h2")
        .evaluateAll((titles) =>
          titles.map((title) => [title.textContent, Math.round(title.getBoundingClientRect().top), title.parentElement.querySelectorAll("button").length]),
        );
      assert.equal(new Set(names.map(([, top]) => top)).size, 1, `the column names' tops: ${JSON.stringify(names)}`);

      // The switcher lists the board under its connection, checked, with its path as a line of its own.
      await page
        .getByRole("button", { name: /Launch/ })
        .first()
        .click();
      const menu = page.getByRole("menu", { name: "Client / Launch" });
      assert.equal(await menu.getByRole("menuitemcheckbox", { name: "Launch" }).getAttribute("aria-checked"), "true");
      await menu.getByText("Client", { exact: true }).waitFor();
      await page.screenshot({ path: join(shots, "board-switcher.png") });
      await page.keyboard.press("Escape");
    },
  ),
);

test(
  "a card taken up leaves its place open as the slot, and let go there moves nothing",
  withShot(
    () => page,
    "board-take-up",
    async () => {
      const before = await column("todo");
      const taken = card("Draft quote");
      const box = await taken.boundingBox();
      const next = page.locator('[data-list="todo"] > [data-item="card"]').nth(before.indexOf("Draft quote") + 1);
      const nextTop = (await next.boundingBox()).y;
      await page.mouse.move(box.x + 20, box.y + 12);
      await page.mouse.down();
      await page.mouse.move(box.x + 28, box.y + 12, { steps: 2 });
      await page.locator('[data-list="todo"] > [data-slot]').waitFor();
      // Where the card was taken from, the slot stands open from the start: it does not open again.
      assert.equal(await page.locator('[data-list="todo"] > [data-slot]').evaluate((el) => getComputedStyle(el).animationName), "none");
      // The move that starts the drag is not applied to the card in the hand; the next one is.
      await page.mouse.move(box.x + 30, box.y + 14);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      // The slot stands where the card was: the card under it has not moved (within a layout pixel's rounding).
      const moved = Math.abs((await next.boundingBox()).y - nextTop);
      // The card in the hand stands where the card stood, moved as far as the pointer (10 px right, 2 px
      // down); its slight turn leaves its centre in place.
      const lifted = await page.locator("[data-drag-layer] [data-card]").boundingBox();
      await page.mouse.up();
      assert.ok(moved < 0.5, `the card under it moved by ${moved} px`);
      const off = [lifted.x + lifted.width / 2 - (box.x + box.width / 2 + 10), lifted.y + lifted.height / 2 - (box.y + box.height / 2 + 2)];
      assert.ok(Math.hypot(...off) < 2, `the card in the hand is off its place by ${off.map((v) => v.toFixed(1)).join(", ")} px`);
      await page.waitForTimeout(300);
      assert.deepEqual(await column("todo"), before);
    },
  ),
);

test(
  "drags a card across columns and within a column, and the hub keeps the order",
  withShot(
    () => page,
    "board-drag",
    async () => {
      const doing = await list("doing").boundingBox();
      // The slot opens in Doing as the card comes over it, from nothing to the card's height.
      let opening;
      await drag("Call Sam", doing.x + 60, doing.y + 10, async () => {
        opening = await page.locator('[data-list="doing"] > [data-slot]').evaluate((el) => {
          const style = getComputedStyle(el);
          return [style.animationName, style.animationDuration];
        });
      });
      assert.deepEqual(opening, ["vt-slot-open", "0.2s"]);
      await until(async () => (await column("doing")).join() === "Call Sam", "Call Sam in Doing");

      // Within To do: "Draft quote" to the bottom, below "Write brief".
      const todo = await list("todo").boundingBox();
      await drag("Order samples", todo.x + 60, todo.y + todo.height + 40);
      await until(async () => (await column("todo")).at(-1) === "Order samples", "Order samples last in To do");
      assert.deepEqual(await column("todo"), ["Draft quote", "Write brief", "Order samples"]);
    },
  ),
);

test(
  "a card held at the row's right edge scrolls the columns out of view into it, and the row scrolls by hand again once the card is down",
  withShot(
    () => page,
    "board-row-scroll",
    async () => {
      // Narrower than the four columns, so the last one starts out of view.
      await page.setViewportSize({ width: 820, height: 720 });
      const row = page.locator("[data-kanban]");
      try {
        const rowBox = await row.boundingBox();
        const atEnd = () => row.evaluate((el) => el.scrollWidth > el.clientWidth && el.scrollLeft + el.clientWidth >= el.scrollWidth - 1);
        assert.equal(await atEnd(), false);
        const box = await card("Write brief").boundingBox();
        await page.mouse.move(box.x + 20, box.y + 12);
        await page.mouse.down();
        await page.mouse.move(box.x + 30, box.y + 22, { steps: 3 });
        await page.mouse.move(rowBox.x + rowBox.width - 10, box.y + 22, { steps: 12 });
        await until(atEnd, "the row scrolled to its last column");
        await page.keyboard.press("Escape");
        await page.locator("[data-slot]").waitFor({ state: "detached" });
        await page.mouse.up();
        assert.equal(await row.evaluate((el) => getComputedStyle(el).overflowX), "auto");
        assert.equal(
          await page
            .locator("[data-scroller]")
            .first()
            .evaluate((el) => getComputedStyle(el).overflowY),
          "auto",
        );
      } finally {
        await row.evaluate((el) => (el.scrollLeft = 0));
        await page.setViewportSize({ width: 1100, height: 720 });
      }
    },
  ),
);

// How long after a drop nothing flies (the board's place memory).
const FLIGHT_MEMORY_MS = 700;

test(
  "moves two picked cards from the picked bar",
  withShot(
    () => page,
    "board-picked",
    async () => {
      const mod = process.platform === "darwin" ? "Meta" : "Control";
      await card("Draft quote").click({ modifiers: [mod] });
      await card("Write brief").click({ modifiers: [mod] });
      const bar = page.getByRole("toolbar", { name: "2 picked" });
      await bar.waitFor();
      await page.screenshot({ path: join(shots, "board-picked.png") });
      await bar.getByRole("button", { name: "Move to…" }).click();
      // Nothing flies within 700 ms of a drop (the last test's drag may have just ended); then every frame is
      // watched from before the move, so a short flight on a quick machine is seen too.
      await page.waitForTimeout(FLIGHT_MEMORY_MS + 100);
      await page.evaluate(() => {
        window.__flew = false;
        const look = () => {
          if ([...document.querySelectorAll('[data-list="doing"] [data-task-id]')].some((el) => el.getAnimations().length > 0)) window.__flew = true;
          else requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      });
      await page.getByRole("menu", { name: "Move to…" }).getByRole("menuitem", { name: "Doing" }).click();
      // Moved without a drag, the cards fly from where they were to their new column.
      await page.waitForFunction(() => window.__flew === true, null, { timeout: 10_000 });
      await until(async () => (await column("doing")).length === 3, "three cards in Doing");
      assert.deepEqual(await column("doing"), ["Call Sam", "Draft quote", "Write brief"]);
      await page.keyboard.press("Escape");
    },
  ),
);

test(
  "edits the title, due date and a label in the tray",
  withShot(
    () => page,
    "board-tray",
    async () => {
      await card("Order samples").click();
      const tray = page.getByRole("complementary");
      await tray.getByLabel("Title").waitFor();
      await tray.getByLabel("Title").fill("Order fabric samples");
      await tray.getByLabel("Title").press("Enter");
      await until(async () => (await column("todo")).includes("Order fabric samples"), "the new title on the hub");

      // Emptied and left, the title comes back with its message.
      await tray.getByLabel("Title").fill("");
      await tray.getByRole("button", { name: "Edit" }).focus();
      await tray.getByText("A task needs a title — kept the previous one.").waitFor();
      assert.equal(await tray.getByLabel("Title").inputValue(), "Order fabric samples");

      const due = tray.locator("dd").nth(1);
      await due.getByRole("button", { name: "Add" }).click();
      await tray.getByLabel("Type a due date or time").fill("tomorrow");
      await tray.getByLabel("Type a due date or time").press("Enter");
      await until(async () => !!(await cards()).find((t) => t.title === "Order fabric samples").due_at, "the due date on the hub");

      await tray.getByTitle("Add a label (L)").click();
      await tray.getByRole("textbox", { name: "Label", exact: true }).fill("urgent");
      await tray.getByRole("textbox", { name: "Label", exact: true }).press("Enter");
      await until(async () => (await cards()).find((t) => t.title === "Order fabric samples").labels.includes("urgent"), "the label on the hub");
      await page.screenshot({ path: join(shots, "board-tray.png") });
      await tray.getByRole("button", { name: "Close" }).click();
    },
  ),
);

test(
  "deletes a status with cards into a chosen one",
  withShot(
    () => page,
    "board-statuses",
    async () => {
      // The only doing status cannot go: a second one comes first, from the column's menu.
      await page.getByRole("button", { name: "Doing: status menu" }).click();
      assert.equal(await page.getByRole("menuitem", { name: "Delete Doing…" }).isDisabled(), true);
      await page.getByRole("menuitem", { name: "Add a status to the right" }).click();
      const dialog = page.getByRole("dialog", { name: "Statuses on Client / Launch" });
      await dialog.getByLabel("Status name").nth(2).fill("Review");
      await dialog.getByRole("button", { name: "Save statuses" }).click();
      await dialog.waitFor({ state: "detached" });
      await until(async () => (await api("GET", "/boards")).data[0].columns.length === 4, "four statuses on the hub");

      await page.getByRole("button", { name: "Doing: status menu" }).click();
      await page.getByRole("menuitem", { name: "Delete Doing…" }).click();
      await dialog.waitFor();
      await dialog.getByLabel("The 3 cards in Doing go to").selectOption({ label: "Done" });
      await page.screenshot({ path: join(shots, "board-statuses.png") });
      await dialog.getByRole("button", { name: "Save statuses" }).click();
      await dialog.waitFor({ state: "detached" });
      const board = (await api("GET", "/boards")).data[0];
      assert.deepEqual(
        board.columns.map((c) => c.name),
        ["To do", "Review", "Done"],
      );
      assert.deepEqual(await column("done"), ["Call Sam", "Draft quote", "Write brief"]);
      await page.locator('[data-column="done"] [data-card]').nth(2).waitFor();
    },
  ),
);

test(
  "a heading finishes when its last subtask is completed in another window",
  withShot(
    () => ({ ada: page, other: other }),
    "board-heading-elsewhere",
    async () => {
      const connection = (await api("GET", "/connections")).data[0].id;
      const kitchen = (await api("POST", `/connections/${connection}/boards`, { name: "Kitchen" })).data;
      const K = `/connections/${connection}/boards/${encodeURIComponent(kitchen.id)}`;
      await api("PUT", `${K}/subtasks`, { parents_as_headings: true });
      const parent = (await api("POST", `${K}/tasks`, { title: "Paint the kitchen", column_id: "doing" })).data;
      await api("POST", `${K}/tasks`, { title: "Buy paint", column_id: "done", parent_id: parent.id });
      const walls = (await api("POST", `${K}/tasks`, { title: "Paint the walls", column_id: "doing", parent_id: parent.id })).data;
      const parentColumn = async () => (await api("GET", `${K}/tasks`)).data.find((t) => t.id === parent.id).column_id;

      // This window shows the board.
      await page.getByRole("button", { name: "Refresh", exact: true }).click();
      await page
        .getByRole("button", { name: /Launch/ })
        .first()
        .click();
      await page.getByRole("menuitemcheckbox", { name: "Kitchen" }).click();
      await card("Paint the walls").waitFor();

      // Another window of the same account runs the last open subtask and completes it from Focus,
      // without the board in view there.
      const running = (
        await api("POST", "/sessions", {
          connection_id: connection,
          board_id: kitchen.id,
          board_name: "Kitchen",
          task_id: walls.id,
          task_title: "Paint the walls",
          mode: "open",
          at: Date.now(),
        })
      ).data;
      other = await openPage(run.browser.context, run.hub.url, { label: "other window" });
      await signIn(other, ada, { url: run.site.url, layout: true });
      await other.getByRole("button", { name: "Complete", exact: true }).click();
      await until(async () => (await api("GET", `${K}/tasks`)).data.find((t) => t.id === walls.id).column_id === "done", "the subtask done on the hub");

      // This window sees the list change and finishes the heading.
      await until(async () => (await parentColumn()) === "done", "the heading done on the hub");
      await card("Paint the kitchen").locator(".line-through").waitFor();
      await page.screenshot({ path: join(shots, "board-heading-elsewhere.png") });

      // The other window goes, its timer with it, and this window is back on the first board.
      await other.close();
      other = null;
      await api("DELETE", `/sessions/${running.id}`);
      await page
        .getByRole("button", { name: /Kitchen/ })
        .first()
        .click();
      await page.getByRole("menuitemcheckbox", { name: "Launch" }).click();
      await card("Order fabric samples").waitFor();
    },
  ),
);

test(
  "a card dropped on the queue builder of a shared board joins the request, and stays where it was",
  withShot(
    () => page,
    "board-builder",
    async () => {
      const space = (await api("POST", "/workspaces", { name: "Studio" })).data;
      const joined = await hubApi(run.hub, boToken)("POST", "/workspaces/join", { code: space.join_code });
      assert.equal(joined.status, 200);
      await api("PUT", `${B}/share`, { workspace_id: space.id });
      await page.getByRole("button", { name: "Refresh", exact: true }).click();
      const builder = page.getByRole("region", { name: "Line up tasks: drop cards here" });
      await builder.waitFor({ timeout: 15_000 });
      const before = await column("todo");

      const box = await builder.getByText("Line up tasks: drop cards here").boundingBox();
      await drag("Order fabric samples", box.x + box.width / 2, box.y + box.height / 2, async () => {
        await builder.getByText("Drop to add to the queue").waitFor();
      });
      await builder.getByRole("listitem").filter({ hasText: "Order fabric samples" }).waitFor();
      await page.screenshot({ path: join(shots, "board-builder.png") });
      assert.deepEqual(await column("todo"), before);
      assert.equal(await list("todo").locator("[data-card]", { hasText: "Order fabric samples" }).count(), 1);
    },
  ),
);

test(
  "a card's timer picker floats over the board in full",
  withShot(
    () => page,
    "board-picker",
    async () => {
      const target = card("Order fabric samples");
      await target.hover();
      await target.getByRole("button", { name: "Start with a different timer" }).click();
      const panel = page.getByRole("dialog", { name: "Timer for this session" });
      await panel.waitFor();
      const box = await panel.boundingBox();
      const view = page.viewportSize();
      assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= view.width && box.y + box.height <= view.height, JSON.stringify(box));
      // Nothing over it: the panel's own button is what the pointer meets at its centre.
      const start = panel.getByRole("button", { name: /^Start / });
      const b = await start.boundingBox();
      assert.equal(
        await page.evaluate(([x, y]) => !!document.elementFromPoint(x, y)?.closest('[role="dialog"]'), [b.x + b.width / 2, b.y + b.height / 2]),
        true,
      );
      await page.screenshot({ path: join(shots, "board-picker.png") });
      await page.keyboard.press("Escape");
      await panel.waitFor({ state: "detached" });
    },
  ),
);

/** Stops the running session on the hub, as another window would; the page hears it on the live link. */
async function stopOnHub() {
  const running = (await api("GET", "/sessions/active")).data;
  if (running) await api("POST", `/sessions/${running.id}/events`, { type: "stop" });
}

/** The session running on the hub for the card of that title, once there is one. */
const runningOn = (title) =>
  until(async () => {
    const running = (await api("GET", "/sessions/active")).data;
    return running?.task_title === title ? running : null;
  }, `a timer on “${title}”`);

/** A board of the user's own with the given statuses and to-do cards, made on the hub; answers its path and ids. */
async function ownBoard(name, statuses, tasks) {
  const connection = (await api("GET", "/connections")).data[0].id;
  const made = (await api("POST", `/connections/${connection}/boards`, { name })).data;
  const path = `/connections/${connection}/boards/${encodeURIComponent(made.id)}`;
  if (statuses) await api("PUT", `${path}/statuses`, { statuses });
  const ids = {};
  for (const t of tasks) ids[t.title] = (await api("POST", `${path}/tasks`, { column_id: "todo", ...t })).data.id;
  return { path, ids };
}

/** The board switcher: the header's button named after the board shown. */
const switcher = () => page.getByRole("button", { name: /^native (Client \/ Launch|Own timers|Start moves)/ }).first();

/** Shows a board from the switcher (it lists a board made on the hub once the live link tells of it). */
async function showBoard(name) {
  await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Board" }).click();
  await switcher().click({ timeout: 15_000 });
  await page.getByRole("menuitemcheckbox", { name }).click({ timeout: 15_000 });
  await page.getByRole("button", { name }).first().waitFor({ timeout: 15_000 });
}

test(
  "a card with a timer of its own starts with it from its board, the quick box and the start view",
  withShot(
    () => page,
    "board-own-timer",
    async () => {
      await stopOnHub();
      const { path } = await ownBoard("Own timers", null, [
        { title: "Install the boiler", allotted_minutes: 45 },
        { title: "Ring the supplier", allotted_minutes: 1 },
        { title: "Fit the radiators", allotted_minutes: 30, column_id: "doing" },
      ]);
      /** Stops the timer on the Focus screen and puts its receipt away. */
      const stopHere = async (title) => {
        await page.getByTestId("session-title").getByText(title).waitFor({ timeout: 15_000 });
        await page.getByRole("button", { name: "Stop", exact: true }).click();
        await page.getByRole("button", { name: "Done", exact: true }).click({ timeout: 15_000 });
        await page.getByTestId("receipt-card").waitFor({ state: "detached", timeout: 15_000 });
      };

      // From the board: the card's own 45 minutes, not the user's default timer.
      await showBoard("Own timers");
      const boiler = card("Install the boiler");
      await boiler.hover();
      await boiler.getByRole("button", { name: "Start timer" }).click();
      assert.deepEqual(pick(await runningOn("Install the boiler")), { mode: "allotted", work_minutes: 45 });
      await page.screenshot({ path: join(shots, "board-own-timer-running.png") });
      await stopHere("Install the boiler");

      // From the quick box: the one-minute task runs its minute.
      const box = page.getByPlaceholder("What are you working on?");
      await box.click();
      await box.fill("Ring the supplier");
      await page
        .getByRole("listbox", { name: "What are you working on?" })
        .getByRole("option")
        .filter({ has: page.getByText("Ring the supplier", { exact: true }) })
        .click();
      assert.deepEqual(pick(await runningOn("Ring the supplier")), { mode: "allotted", work_minutes: 1 });
      await stopHere("Ring the supplier");

      // From the start view's picks: the card in Doing keeps its 30 minutes.
      await page.getByTestId("start-picks").getByRole("button", { name: "Start Fit the radiators" }).click({ timeout: 15_000 });
      assert.deepEqual(pick(await runningOn("Fit the radiators")), { mode: "allotted", work_minutes: 30 });
      await stopHere("Fit the radiators");
      assert.deepEqual(
        (await api("GET", `${path}/tasks`)).data.map((t) => t.allotted_minutes).sort((a, b) => a - b),
        [1, 30, 45],
      );
    },
  ),
);

const pick = (session) => ({ mode: session.mode, work_minutes: session.work_minutes });

test(
  "a timer start moves a to-do card to the board's start column, or leaves it as the board and the setting say",
  withShot(
    () => page,
    "board-start-moves",
    async () => {
      await stopOnHub();
      const { path, ids } = await ownBoard(
        "Start moves",
        [
          { id: "todo", name: "To do", kind: "todo" },
          { id: "doing", name: "Doing", kind: "doing" },
          { name: "Review", kind: "doing" },
          { id: "done", name: "Done", kind: "done" },
        ],
        [{ title: "First doing" }, { title: "Named column" }, { title: "Left alone" }, { title: "Setting off" }],
      );
      const columnOf = async (title) => (await api("GET", `${path}/tasks`)).data.find((t) => t.id === ids[title]).column_id;
      const review = (await api("GET", "/boards")).data.find((b) => b.name === "Start moves").columns.find((c) => c.name === "Review").id;

      await showBoard("Start moves");
      // The board stays on screen when a timer starts, so each card can be watched move.
      await page.getByRole("button", { name: "Board menu" }).click();
      await page.getByRole("menuitemcheckbox", { name: "Stay on the board when a timer starts" }).click();
      const startOn = async (title) => {
        const target = card(title);
        await target.hover();
        await target.getByRole("button", { name: "Start timer" }).click();
        await runningOn(title);
      };
      const startColumn = async (label) => {
        await page.getByRole("button", { name: "Board menu" }).click();
        await page.getByRole("menuitem", { name: "Statuses and timer start…" }).click();
        const dialog = page.getByRole("dialog", { name: "Statuses on Start moves" });
        await dialog.getByLabel("When a timer starts on a to do card, move it to").selectOption({ label });
        await page.keyboard.press("Escape");
        await dialog.waitFor({ state: "detached" });
      };

      // No start column chosen: the first doing status.
      await startOn("First doing");
      await until(async () => (await columnOf("First doing")) === "doing", "the card in Doing on the hub");
      await list("doing").locator("[data-card]", { hasText: "First doing" }).waitFor({ timeout: 15_000 });
      await page.screenshot({ path: join(shots, "board-start-moved.png") });
      await stopOnHub();

      // The board's start column, chosen in the statuses dialog.
      await startColumn("Review");
      await startOn("Named column");
      await until(async () => (await columnOf("Named column")) === review, "the card in Review on the hub");
      await stopOnHub();

      // "Leave it where it is": the card stays, and so it does with the start column back but moving off.
      await startColumn("Leave it where it is");
      await startOn("Left alone");
      await stopOnHub();
      await startColumn("Doing (the first doing status)");
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Settings" }).click();
      await page.getByRole("navigation", { name: "Settings" }).getByRole("button", { name: "General" }).click();
      await page.getByRole("switch", { name: "Move a task to Doing when its timer starts" }).click();
      await until(async () => (await api("GET", "/me")).user.settings.move_to_doing === false, "moving switched off on the hub");
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Board" }).click();
      await startOn("Setting off");
      await stopOnHub();
      // Every write of the page to the board has been answered once the refreshed list shows the moved cards.
      await page.getByRole("button", { name: "Refresh", exact: true }).click();
      await list(review).locator("[data-card]", { hasText: "Named column" }).waitFor({ timeout: 15_000 });
      assert.equal(await columnOf("Left alone"), "todo");
      assert.equal(await columnOf("Setting off"), "todo");
      assert.equal(await list("todo").locator("[data-card]", { hasText: "Setting off" }).count(), 1);
    },
  ),
);
