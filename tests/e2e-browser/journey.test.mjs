// The whole job as a new user does it from the app alone, in a real browser against the stand-in hub:
// create an account, answer the first-run question, make a board and tasks, run a pomodoro to its
// bell, an allotted and an open timer, find the three sessions in the Ledger, set a rate and turn the
// time into money, link the board to a client and bill it, look at Stats; then make a team space,
// bring in a second account from a second browser, share the board, ask the teammate to pick up a
// task, and watch the shared queue and the teammate's live timer.
//
// Time: the hub's test clock and the pages' clocks are moved on together (see `advance`), so a
// 25-minute block rings at once. The pages' clock starts on a Wednesday morning, so the whole job
// lies in one day and one week wherever the machine's zone is.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hubApi, launchSecondBrowser, openPage, passFirstRun, shots, startRun, until, withShot } from "./harness.mjs";

const ada = { name: "Ada Lovelace", email: "ada@example.com", password: "analytical-1843" };
const bo = { name: "Bo Peep", email: "bo@example.com", password: "sheep-and-crook" };
const minute = 60_000;

let run;
let second;
let adaPage;
let boPage;
let offset;
const pages = () => [adaPage, boPage].filter(Boolean);

/** The next Wednesday at 09:00 UTC, at least a day ahead. */
function wednesdayMorning() {
  const day = new Date(Date.now() + 86_400_000);
  day.setUTCHours(9, 0, 0, 0);
  while (day.getUTCDay() !== 3) day.setUTCDate(day.getUTCDate() + 1);
  return day.getTime();
}

/** The hub's clock set to the pages' time now. */
const syncHub = () => hubApi(run.hub, "")("PUT", "/__test/clock", { now: Date.now() + offset });

/** Moves the pages' clocks and the hub's on by `ms`. */
async function advance(ms) {
  offset += ms;
  for (const page of pages()) await page.evaluate((by) => window.__moveClock(by), ms);
  await syncHub();
}

/** A page whose clock runs `offset` ahead of the machine's, moved on by `advance`. */
async function clockedPage(context, label) {
  const page = await openPage(context, run.hub.url, { label });
  await page.addInitScript((start) => {
    const Real = Date;
    const realNow = Real.now.bind(Real);
    let by = Number(sessionStorage.getItem("journey.offset") ?? start);
    class Moved extends Real {
      constructor(...args) {
        if (args.length === 0) super(realNow() + by);
        else super(...args);
      }
      static now() {
        return realNow() + by;
      }
    }
    window.Date = Moved;
    window.__moveClock = (ms) => {
      by += ms;
      sessionStorage.setItem("journey.offset", String(by));
    };
  }, offset);
  return page;
}

const shot = (page, name) => page.screenshot({ path: join(shots, `journey-${name}.png`) });
const nav = (page, name) => page.getByRole("navigation", { name: "Main" }).getByRole("button", { name, exact: true }).click();
const toast = (page, text) => page.getByText(text, { exact: true }).first().waitFor({ timeout: 15_000 });

async function apiAs(user) {
  const login = await hubApi(run.hub, "")("POST", "/auth/login", { email: user.email, password: user.password, device_name: "Test runner" });
  assert.equal(login.status, 200);
  return hubApi(run.hub, login.body.token);
}

/** Picks a chooser segment (Pomodoro, Open, Allotted, or an allotment) on the start view. */
const choose = (page, name) =>
  page
    .getByRole("radio", { name, exact: true })
    .or(page.getByRole("button", { name, exact: true }))
    .first()
    .click();

/**
 * The quick box's row of the task `title`, once the list holds the search for what was typed (not the
 * box's own copy of the typed text, nor a row of an earlier search that moves as the answer lands).
 */
const taskRow = (page, title) =>
  page
    .locator('[role=listbox][aria-label="What are you working on?"]:not([aria-busy=true])')
    .getByRole("option")
    .filter({ has: page.getByText(title, { exact: true }) })
    .getByRole("button");

/** Starts `title` from the quick box's task rows, waits for its timer, and lets `minutes` pass. */
async function runOn(page, title, minutes) {
  const box = page.getByPlaceholder("What are you working on?");
  await box.click();
  await box.fill(title);
  await taskRow(page, title).click({ timeout: 15_000 });
  await page.getByTestId("session-view").waitFor({ timeout: 15_000 });
  await page.getByTestId("session-title").getByText(title).waitFor();
  await advance(minutes * minute);
}

/** Ends the running session, reads its receipt and keeps it (and with `rush`, goes on at once). */
async function endAndKeep(page, button, name, { rush = false } = {}) {
  await page.getByRole("button", { name: button }).first().click();
  await page.getByTestId("receipt-card").waitFor({ timeout: 15_000 });
  await page.getByRole("button", { name: "Done", exact: true }).waitFor();
  await page.waitForTimeout(800); // the paper's drop, for the picture only
  await shot(page, name);
  await page.getByRole("button", { name: "Done", exact: true }).click();
  if (rush) await page.getByText("Kept as time only. Find it in the Ledger under Tracked.").first().waitFor({ timeout: 15_000 });
  else await page.getByTestId("receipt-card").waitFor({ state: "detached", timeout: 15_000 });
}

before(async () => {
  run = await startRun();
  offset = wednesdayMorning() - Date.now();
  await syncHub();
  adaPage = await clockedPage(run.browser.context, "ada");
});

after(async () => {
  await second?.close();
  await run?.close();
});

test(
  "a new user's day: sessions of three timers in the Ledger, turned into money at their rate and billed to a client",
  withShot(
    () => adaPage,
    "journey",
    async () => {
      const page = adaPage;
      await page.goto(run.site.url);
      await page.getByRole("radio", { name: "Create account" }).click();
      await page.getByLabel("Name").fill(ada.name);
      await page.getByLabel("Email").fill(ada.email);
      await page.getByLabel("Password").fill(ada.password);
      await shot(page, "01-register");
      await page.getByRole("button", { name: "Create account" }).click();
      const question = page.getByRole("dialog", { name: "How do you work?" });
      await question.waitFor({ timeout: 15_000 });
      await question.getByText("Try focus blocks").click();
      await question.getByRole("button", { name: "Continue" }).click();
      await question.waitFor({ state: "detached" });

      // A board and three tasks from the board page: a new account starts on its own first board, and
      // the board switcher makes another.
      await nav(page, "Board");
      await page.getByRole("button", { name: "My tasks" }).click();
      await page.getByRole("menuitem", { name: "New board" }).click();
      await page.getByLabel("Board name").fill("Acme site");
      await page.getByRole("button", { name: "Create board" }).click();
      await page.getByRole("button", { name: "New task" }).click();
      const entry = page.getByPlaceholder("Call Sam about the quote tomorrow 2pm 45 min");
      for (const title of ["Homepage", "Checkout", "Logo"]) {
        await entry.fill(title);
        await entry.press("Enter");
        await page.locator("[data-task-id]").filter({ hasText: title }).first().waitFor({ timeout: 15_000 });
      }
      await page.keyboard.press("Escape");
      await shot(page, "02-board");

      // A pomodoro block to its bell (the break starts by itself), then the session ends.
      await nav(page, "Focus");
      await runOn(page, "Homepage", 25);
      await page.getByText("Block 1 done").first().waitFor({ timeout: 15_000 });
      await shot(page, "03-pomodoro-bell");
      await endAndKeep(page, "End session", "04-pomodoro-receipt");

      // An allotted half hour, run five minutes over.
      await choose(page, "Allotted");
      await choose(page, "30m");
      await runOn(page, "Checkout", 35);
      await page.getByText("over the 30m allotment").waitFor({ timeout: 15_000 });
      await shot(page, "05-allotted-over");
      await endAndKeep(page, /^Stop/, "06-allotted-receipt");

      // An open timer for fifty minutes.
      await choose(page, "Open");
      await runOn(page, "Logo", 50);
      // Kept, and straight on to the Ledger while the paper is still leaving.
      await endAndKeep(page, /^Stop/, "07-open-receipt", { rush: true });

      // The Ledger keeps each as tracked time with its length.
      const api = await apiAs(ada);
      const sessions = (await api("GET", "/sessions")).body.data;
      const idOf = Object.fromEntries(sessions.map((s) => [s.task_title, s.id]));
      assert.deepEqual(
        sessions.map((s) => s.status),
        ["tracked", "tracked", "tracked"],
      );
      await nav(page, "Ledger");
      await page.getByRole("radio", { name: /^Tracked/ }).click();
      await page.getByText(/^Today · Wed, /).waitFor({ timeout: 15_000 });
      for (const [title, worked] of [
        ["Homepage", "25m"],
        ["Checkout", "35m"],
        ["Logo", "50m"],
      ]) {
        await page.getByTestId(`entry-${idOf[title]}`).getByText(worked, { exact: true }).waitFor({ timeout: 15_000 });
      }
      await shot(page, "08-ledger-tracked");

      // A rate of £80 an hour, then the week's time turned into money: 30 + 45 + 60 billable minutes.
      await nav(page, "Settings");
      await page.getByRole("navigation", { name: "Settings" }).getByRole("button", { name: "Billing" }).click();
      await page.getByLabel("Hourly rate").fill("80");
      await page.getByLabel("Hourly rate").press("Enter");
      await until(async () => (await api("GET", "/me")).body.user.settings.hourly_rate === 80, "the rate saved on the hub");
      await nav(page, "Ledger");
      await page.getByRole("radio", { name: /^Tracked/ }).click();
      await page.getByRole("button", { name: "Convert week" }).click();
      await page.getByRole("alertdialog").getByRole("button", { name: "Convert all" }).click();
      await page.getByText(/^3 entries in .+ converted to money\. Find them under Billing\.$/).waitFor({ timeout: 15_000 });
      await page.getByRole("radio", { name: /^Billing/ }).click();
      await page.getByText("£180.00 unbilled").waitFor({ timeout: 15_000 });
      await shot(page, "09-ledger-money");

      // An invoicing connection and the board's client, both from Settings; the waiting money follows.
      await page.getByText("Link these boards to a client to bill them").click();
      await page.getByRole("button", { name: "Add connection" }).click();
      await page
        .getByRole("dialog")
        .getByRole("button", { name: /Stripe/ })
        .first()
        .click();
      await page.getByRole("dialog").getByLabel("Secret key").fill("sk_test_journey");
      await page.getByRole("dialog").getByRole("button", { name: "Test & connect" }).click();
      await toast(page, "Stripe connected.");
      await page.getByRole("navigation", { name: "Settings" }).getByRole("button", { name: "Boards" }).click();
      await page.getByRole("button", { name: "Billing", exact: true }).last().click();
      await page.getByRole("dialog").getByText("Acme Ltd").click();
      await page.getByRole("dialog").getByRole("button", { name: "Save link" }).click();
      await toast(page, "“Acme site” now bills to Acme Ltd.");
      await nav(page, "Ledger");
      const group = page.getByRole("checkbox").first();
      await page.getByText("Acme Ltd", { exact: true }).first().waitFor({ timeout: 15_000 });
      await group.check();
      await page.getByRole("button", { name: "Bill selected" }).click();
      await toast(page, "3 sessions billed.");
      await shot(page, "10-ledger-billed");
      const invoices = (await api("GET", "/__test/billing/invoices")).body.data;
      assert.equal(invoices.length, 1);
      assert.equal(
        invoices[0].lines.reduce((sum, line) => sum + line.amount, 0),
        180,
      );

      // Stats: the day's 1h 50m.
      await nav(page, "Stats");
      await page.getByText("1h 50m").first().waitFor({ timeout: 15_000 });
      await shot(page, "11-stats");

      // Back on Focus the start view waits: the receipt kept in a hurry is gone, not shown again.
      await nav(page, "Focus");
      await page.getByText("Pick a task").waitFor({ timeout: 15_000 });
      assert.equal(await page.getByTestId("receipt-card").count(), 0);
    },
  ),
);

test(
  "the team side: a space, a teammate from a second browser, a shared board, a request, the shared queue and live timers",
  withShot(
    () => ({ ada: adaPage, bo: boPage }),
    "journey-team",
    async () => {
      const page = adaPage;
      await nav(page, "Team");
      await page.getByLabel("Team name").fill("Studio North");
      await page.getByRole("button", { name: "Next" }).click();
      await page.getByRole("button", { name: "Create team" }).click();
      await page.getByRole("button", { name: "Manage" }).click();
      await page.getByLabel("Email address").fill(bo.email);
      await page.getByRole("button", { name: "Invite", exact: true }).click();
      const code = (
        await page
          .getByText(/^[A-Z0-9]{5}(-[A-Z0-9]{5}){3}$/)
          .first()
          .textContent()
      ).trim();
      await shot(page, "12-invite");

      // Bo makes an account in his own browser and joins with the code.
      second = await launchSecondBrowser();
      boPage = await clockedPage(second.context, "bo");
      await boPage.goto(run.site.url);
      await boPage.getByRole("radio", { name: "Create account" }).click();
      await boPage.getByLabel("Name").fill(bo.name);
      await boPage.getByLabel("Email").fill(bo.email);
      await boPage.getByLabel("Password").fill(bo.password);
      await boPage.getByRole("button", { name: "Create account" }).click();
      await passFirstRun(boPage, { settle: 1500 });
      await nav(boPage, "Team");
      await boPage.getByLabel("Invite code").fill(code);
      await boPage.getByRole("button", { name: "Join team" }).click();
      await boPage.getByText("Ada Lovelace").first().waitFor({ timeout: 15_000 });

      // Ada shares her board with the space from her personal boards.
      await page.getByTitle("Switch space").click();
      await page.getByRole("menuitemradio", { name: "Personal" }).click();
      await nav(page, "Settings");
      await page.getByRole("navigation", { name: "Settings" }).getByRole("button", { name: "Boards" }).click();
      await page.getByRole("button", { name: "More for Acme site" }).click();
      await page.getByText("Share with Studio North").click();
      await page
        .getByText(/shared with Studio North/)
        .first()
        .waitFor({ timeout: 15_000 });
      await page.getByTitle("Switch space").click();
      await page.getByRole("menuitemradio", { name: "Studio North" }).click();

      // She asks Bo to pick up a task; it reaches him on his Focus screen.
      await nav(page, "Board");
      const card = page.locator("[data-task-id]").filter({ hasText: "Homepage" }).first();
      await card.waitFor({ timeout: 15_000 });
      await card.hover();
      await card.getByRole("button", { name: "Ask someone to pick this up" }).click();
      const ask = page.getByRole("dialog", { name: "Ask someone to pick this up" });
      await ask.getByRole("button", { name: /Bo Peep/ }).click();
      await ask.getByRole("radio", { name: "As soon as you can" }).click();
      await ask.getByRole("button", { name: "Send request" }).click();
      await toast(page, "Asked Bo Peep to pick up “Homepage”.");
      await nav(boPage, "Focus");
      const banners = boPage.getByTestId("request-banners");
      await banners.getByText("Ada Lovelace asks you to pick up Homepage on Acme site").waitFor({ timeout: 15_000 });
      await shot(boPage, "13-bo-request");
      await banners.getByRole("button", { name: "Start on “Homepage” — asked by Ada" }).click();
      await boPage.getByTestId("session-view").waitFor({ timeout: 15_000 });
      await advance(10 * minute);

      // Ada's Team screen shows Bo's timer live, on the task she asked for.
      await nav(page, "Team");
      await page.getByText("1 focusing now").waitFor({ timeout: 15_000 });
      await page.getByText("Homepage", { exact: true }).first().waitFor();
      await shot(page, "14-ada-team-live");

      // The day's tasks went to Doing as they were started: two fixes go on To do, and a shared queue is
      // made from that column; Bo takes the next and Ada sees him on it.
      await nav(page, "Board");
      await page.getByRole("button", { name: "New task" }).click();
      const entry = page.getByPlaceholder("Call Sam about the quote tomorrow 2pm 45 min");
      for (const title of ["Fix the footer", "Fix the menu"]) {
        await entry.fill(title);
        await entry.press("Enter");
        await page.locator('[data-column="todo"] [data-task-id]').filter({ hasText: title }).first().waitFor({ timeout: 15_000 });
      }
      await page.keyboard.press("Escape");
      await page.locator('[data-column="todo"]').getByRole("button", { name: "Add to a shared queue…" }).click();
      const share = page.getByRole("dialog", { name: "Add to a shared queue" });
      await share.getByLabel("Name").fill("Site fixes");
      await share.getByRole("button", { name: "Make the queue" }).click();
      await page.getByText("Site fixes made with 2 tasks. Take the next from Team.").waitFor({ timeout: 15_000 });
      await nav(boPage, "Team");
      const queue = boPage.getByTestId("shared-queue-panel");
      await queue.getByText("Site fixes", { exact: true }).waitFor({ timeout: 15_000 });
      await queue.getByRole("button", { name: "Take next" }).click();
      await boPage.getByRole("button", { name: "Next in Site fixes", exact: true }).click();
      await boPage.getByTestId("shared-item").filter({ hasText: "Fix the menu" }).getByText("Yours").waitFor({ timeout: 15_000 });
      await shot(boPage, "15-bo-queue");
      await nav(page, "Team");
      const adaQueue = page.getByTestId("shared-queue-panel");
      await adaQueue.getByTestId("shared-item").filter({ hasText: "Fix the menu" }).getByText("Bo Peep").waitFor({ timeout: 15_000 });
      await shot(page, "16-ada-team-queue");

      // The request reached Bo on the hub too, and the session it started was filed when he moved on.
      const boApi = await apiAs(bo);
      const filed = (await boApi("GET", "/sessions")).body.data.find((s) => s.task_title === "Homepage");
      assert.ok(["unbilled", "tracked"].includes(filed.status), `the request's session is ${filed.status}`);
      assert.ok(filed.focus_seconds >= 10 * 60, `the request's session holds ${filed.focus_seconds} s`);
    },
  ),
);
