// Task requests and the queue in a real browser: two teammates, each in their own browser context,
// on one stand-in hub. Ada asks Bo to pick up a task; Bo's banner arrives live, Bo accepts and his
// timer runs while Ada's Requests section follows; a queue of two is worked through to "done".
// Then Bo alone works his own queue: start the first card, move on ("Yes, back of the queue"). And
// a request waiting dots Bo's Focus entry on whatever screen he is, until it is answered.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hubApi, launchSecondBrowser, openPage, seedUsers, shots, signIn, startRun, withShot } from "./harness.mjs";

const people = {
  ada: { name: "Ada Lovelace", email: "ada@example.com", password: "engine-1843" },
  bo: { name: "Bo Brown", email: "bo@example.com", password: "engine-1843" },
};
let run;
let second;
let ada;
let bo;
let adaPage;
let boPage;
let space;
let connection;

const api = (token, method, path, body) => hubApi(run.hub, token)(method, path, body);

before(async () => {
  run = await startRun();
  second = await launchSecondBrowser();
  [ada, bo] = await seedUsers(run.hub, [people.ada, people.bo]);
  const made = (await api(ada.token, "POST", "/workspaces", { name: "Studio" })).body.data;
  space = made.id;
  assert.equal((await api(bo.token, "POST", "/workspaces/join", { code: made.join_code })).status, 200);
  connection = (await api(ada.token, "GET", "/connections")).body.data.find((c) => c.provider === "native").id;
  const board = (await api(ada.token, "POST", `/connections/${connection}/boards`, { name: "Website" })).body.data;
  for (const title of ["Fix the footer", "Write the launch post", "Check the contact form"]) {
    assert.equal((await api(ada.token, "POST", `/connections/${connection}/boards/${board.id}/tasks`, { title })).status, 201);
  }
  assert.equal((await api(ada.token, "PUT", `/connections/${connection}/boards/${board.id}/share`, { workspace_id: space })).status, 200);
  ada.board = board.id;
  ada.tasks = (await api(ada.token, "GET", `/connections/${connection}/boards/${board.id}/tasks`)).body.data;

  adaPage = await openPage(run.browser.context, run.hub.url);
  boPage = await openPage(second.context, run.hub.url);
});

after(async () => {
  await second?.close();
  await run?.close();
});

test(
  "Ada asks Bo; Bo's banner arrives live, he accepts and his timer runs; a queue of two reads done for Ada",
  withShot(
    () => ({ ada: adaPage, bo: boPage }),
    "requests",
    async () => {
      await signIn(boPage, people.bo, { url: run.site.url });
      await boPage.getByTestId("start-picks").waitFor({ timeout: 20_000 });
      await signIn(adaPage, people.ada, { url: run.site.url });
      await adaPage.getByTestId("start-picks").waitFor({ timeout: 20_000 });

      // Ada asks from the card on the shared board.
      await adaPage
        .getByRole("link", { name: /^Board/ })
        .or(adaPage.getByRole("button", { name: /^Board$/ }))
        .first()
        .click();
      const card = adaPage.locator("[data-task-id]").filter({ hasText: "Fix the footer" }).first();
      await card.waitFor({ timeout: 15_000 });
      await card.hover();
      await card.getByRole("button", { name: "Ask someone to pick this up" }).click();
      const ask = adaPage.getByRole("dialog", { name: "Ask someone to pick this up" });
      await ask.waitFor();
      await ask.getByRole("button", { name: /Bo Brown/ }).click();
      await ask.getByRole("radio", { name: "As soon as you can" }).click();
      await ask.getByPlaceholder("Anything they should know").fill("The client saw it");
      await adaPage.screenshot({ path: join(shots, "requests-ask.png") });
      await ask.getByRole("button", { name: "Send request" }).click();
      await adaPage.getByText("Asked Bo Brown to pick up “Fix the footer”.").waitFor({ timeout: 15_000 });
      const mark = card.getByTestId("queue-mark");
      await mark.waitFor({ timeout: 15_000 });
      assert.equal(await mark.textContent(), "Bo");
      assert.equal(await mark.getAttribute("data-current"), "false");

      // Bo's Focus screen shows it without a reload, and between things offers to start it.
      const banners = boPage.getByTestId("request-banners");
      await banners.getByText("Ada Lovelace asks you to pick up Fix the footer on Website").waitFor({ timeout: 15_000 });
      await banners.getByText("As soon as you can · “The client saw it”").waitFor();
      await boPage.screenshot({ path: join(shots, "requests-banner.png") });
      await banners.getByRole("button", { name: "Start on “Fix the footer” — asked by Ada" }).click();
      await boPage.getByTestId("session-view").waitFor({ timeout: 15_000 });
      await boPage.getByTestId("session-title").getByText("Fix the footer").waitFor();

      // Accepted, the card no longer waits on Bo: its mark goes.
      await mark.waitFor({ state: "detached", timeout: 15_000 });

      // A queue of two, lined up in the builder above the shared board while Bo's timer runs.
      const bar = adaPage.getByTestId("shared-board-bar");
      await bar.getByRole("button", { name: "Bo" }).click();
      for (const title of ["Write the launch post", "Check the contact form"]) {
        const c = adaPage.locator("[data-task-id]").filter({ hasText: title }).first();
        await c.hover();
        await c.getByRole("button", { name: "Add to the queue you are making" }).click();
      }
      await adaPage.screenshot({ path: join(shots, "requests-builder.png") });
      await bar.getByRole("button", { name: "Send 2 tasks" }).click();
      await adaPage.getByText("Sent Bo a queue of 2 tasks.").waitFor({ timeout: 15_000 });
      await banners.getByText("Ada Lovelace has lined up 2 tasks for you").waitFor({ timeout: 15_000 });
      await banners.getByRole("button", { name: "Accept" }).click();
      await boPage.getByTestId("session-title").getByText("Write the launch post").waitFor({ timeout: 15_000 });
      await banners.getByText("Queue from Ada: 1 of 2").waitFor();

      // Ada's card of the task in hand carries Bo's mark, now current.
      const inHand = adaPage.locator("[data-task-id]").filter({ hasText: "Write the launch post" }).first();
      await inHand.locator("[data-testid=queue-mark][data-current=true]").waitFor({ timeout: 15_000 });
      await adaPage.screenshot({ path: join(shots, "requests-mark-current.png") });
      await boPage.screenshot({ path: join(shots, "requests-queue.png") });
      await banners.getByRole("button", { name: "Done, start next" }).click();
      await boPage.getByTestId("session-title").getByText("Check the contact form").waitFor({ timeout: 15_000 });
      await banners.getByRole("button", { name: "Done, finish queue" }).click();
      await boPage.getByText("That’s the queue from Ada done.", { exact: false }).first().waitFor({ timeout: 15_000 });

      await adaPage
        .getByRole("link", { name: /Team/ })
        .or(adaPage.getByRole("button", { name: /^Team$/ }))
        .first()
        .click();
      const section = adaPage.getByTestId("requests-section");
      await section
        .getByTestId("request-status")
        .filter({ hasText: /^Accepted/ })
        .waitFor({ timeout: 15_000 });
      await section.getByTestId("request-status").filter({ hasText: /^Done/ }).waitFor({ timeout: 15_000 });
      await adaPage.screenshot({ path: join(shots, "requests-sent.png") });

      // The hub finished both tasks of the queue.
      const tasks = (await api(ada.token, "GET", `/connections/${connection}/boards/${ada.board}/tasks`)).body.data;
      assert.equal(tasks.find((t) => t.title === "Write the launch post").column_id, "done");
      assert.equal(tasks.find((t) => t.title === "Check the contact form").column_id, "done");
    },
  ),
);

test(
  "alone: three cards queued, the first started from Focus, stopped, put back first and taken out",
  withShot(
    () => ({ ada: adaPage, bo: boPage }),
    "queue",
    async () => {
      const active = (await api(bo.token, "GET", "/sessions/active")).body.data;
      if (active) await api(bo.token, "POST", `/sessions/${active.id}/events`, { type: "stop" });
      const own = (await api(bo.token, "GET", "/connections")).body.data.find((c) => c.provider === "native").id;
      const board = (await api(bo.token, "POST", `/connections/${own}/boards`, { name: "Errands" })).body.data;
      const items = [];
      for (const title of ["Book the venue", "Order the cake", "Send invitations"]) {
        const t = (await api(bo.token, "POST", `/connections/${own}/boards/${board.id}/tasks`, { title })).body.data;
        items.push({ connection_id: String(own), board_id: board.id, board_name: "Errands", task_id: t.id, task_title: title });
      }
      assert.equal((await api(bo.token, "PUT", "/me/queue", { items })).status, 200);

      await boPage.getByRole("button", { name: "Next in your queue: Book the venue · 3 left" }).click({ timeout: 20_000 });
      await boPage.getByTestId("session-title").getByText("Book the venue").waitFor({ timeout: 15_000 });
      let queue = (await api(bo.token, "GET", "/me/queue")).body;
      assert.deepEqual(
        queue.data.map((i) => i.task_title),
        ["Order the cake", "Send invitations"],
      );
      assert.deepEqual(
        queue.run.taken.map((i) => i.task_title),
        ["Book the venue"],
      );

      // Stopping the queue's card puts it back first and offers to take it out.
      await boPage.getByRole("button", { name: /^(End session|Stop)$/ }).click();
      const toast = boPage.getByText("“Book the venue” is still first in your queue.");
      await toast.waitFor({ timeout: 15_000 });
      await boPage.screenshot({ path: join(shots, "queue-still-first.png") });
      queue = (await api(bo.token, "GET", "/me/queue")).body;
      assert.deepEqual(
        queue.data.map((i) => i.task_title),
        ["Book the venue", "Order the cake", "Send invitations"],
      );
      await boPage.getByRole("button", { name: "Take it out" }).click();
      for (let i = 0; i < 50; i++) {
        queue = (await api(bo.token, "GET", "/me/queue")).body;
        if (queue.data.length === 2) break;
        await new Promise((go) => setTimeout(go, 100));
      }
      assert.deepEqual(
        queue.data.map((i) => i.task_title),
        ["Order the cake", "Send invitations"],
      );
    },
  ),
);

/** Types into the Focus screen's quick box and runs the suggestion with this label. */
async function quick(page, text, label) {
  const box = page.getByPlaceholder("What are you working on?").first();
  await box.click();
  await box.fill(text);
  await page.getByRole("option").filter({ hasText: label }).first().getByRole("button").click({ timeout: 15_000 });
}

test(
  "alone: the queue window's Start next, Next with Yes, back of the queue, a skip and End run",
  withShot(
    () => ({ ada: adaPage, bo: boPage }),
    "queue-window",
    async () => {
      // Where the last test left it: two cards queued, nothing running.
      await quick(boPage, "my queue", "Open your queue (2 waiting)");
      const win = boPage.getByRole("dialog", { name: "Your queue" });
      await win.waitFor();
      await boPage.screenshot({ path: join(shots, "queue-window.png") });
      await win.getByRole("button", { name: "Start next" }).click();
      await win.waitFor({ state: "hidden" });
      await boPage.getByTestId("session-title").getByText("Order the cake").waitFor({ timeout: 15_000 });

      await quick(boPage, "next", "Next in your queue: Send invitations (1 left)");
      const ask = boPage.getByRole("alertdialog");
      await ask.getByText("Move on to “Send invitations”?").waitFor();
      await ask.getByRole("button", { name: "Yes, back of the queue" }).click();
      await boPage.getByTestId("session-title").getByText("Send invitations").waitFor({ timeout: 15_000 });
      let queue = (await api(bo.token, "GET", "/me/queue")).body;
      assert.deepEqual(
        queue.data.map((i) => i.task_title),
        ["Order the cake"],
      );

      await quick(boPage, "my queue", "Open your queue (1 waiting)");
      await win.waitFor();
      await win.getByRole("button", { name: "Skip it for now" }).click();
      await win.getByText("Skipped").waitFor();
      await boPage.screenshot({ path: join(shots, "queue-window-run.png") });
      await win.getByRole("button", { name: "End run" }).click();
      for (let i = 0; i < 50; i++) {
        queue = (await api(bo.token, "GET", "/me/queue")).body;
        if (queue.run === null) break;
        await new Promise((go) => setTimeout(go, 100));
      }
      assert.equal(queue.run, null);
      assert.deepEqual(
        queue.data.map((i) => i.task_title),
        ["Order the cake"],
      );
    },
  ),
);

test(
  "a request waiting dots the Focus entry on another screen, until it is no longer waiting",
  withShot(
    () => ({ ada: adaPage, bo: boPage }),
    "requests-dot",
    async () => {
      // The queue window the test before leaves open is closed.
      const win = boPage.getByRole("dialog", { name: "Your queue" });
      if (await win.isVisible()) {
        await boPage.keyboard.press("Escape");
        await win.waitFor({ state: "hidden" });
      }
      const main = boPage.getByRole("navigation", { name: "Main" });
      await main.getByRole("button", { name: "Ledger", exact: true }).click();
      const focus = main.getByRole("button", { name: "Focus", exact: true });
      const dot = (n) => focus.getByTitle(`${n} ${n === 1 ? "request" : "requests"} waiting for your answer`);
      assert.equal(await focus.locator("[title]").count(), 0, "no dot while nothing waits");

      const task = (await api(ada.token, "POST", `/connections/${connection}/boards/${ada.board}/tasks`, { title: "Update the sitemap" })).body.data;
      const sent = await api(ada.token, "POST", `/workspaces/${space}/requests`, { to_user_id: bo.id, board_id: ada.board, task_id: task.id, kind: "next" });
      assert.equal(sent.status, 201);
      await dot(1).waitFor({ timeout: 15_000 });
      assert.equal(await focus.getAttribute("aria-description"), "1 request waiting for your answer");
      await boPage.screenshot({ path: join(shots, "requests-dot.png") });

      assert.equal((await api(ada.token, "DELETE", `/requests/${sent.body.data.id}`)).status, 204);
      await dot(1).waitFor({ state: "detached", timeout: 15_000 });
      assert.equal(await focus.getAttribute("aria-description"), null);
    },
  ),
);
