// Shared queues in a real browser: two teammates, each in their own browser, on one stand-in hub.
// Ada shares a column of the space's board into a new queue from the board; Bo takes the next on
// the Team screen and Ada's panel reads "Bo has 1" live; Bo puts it back, first in line; then both
// press Take next at once and get different tasks; Ada completes hers and it leaves the queue.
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
  // Both have said how they work already: open timers.
  for (const who of [ada, bo]) assert.equal((await api(who.token, "PUT", "/me/settings", { blocks: false, default_mode: "open" })).status, 200);
  const made = (await api(ada.token, "POST", "/workspaces", { name: "Studio" })).body.data;
  space = made.id;
  assert.equal((await api(bo.token, "POST", "/workspaces/join", { code: made.join_code })).status, 200);
  connection = (await api(ada.token, "GET", "/connections")).body.data.find((c) => c.provider === "native").id;
  const board = (await api(ada.token, "POST", `/connections/${connection}/boards`, { name: "Support" })).body.data;
  for (const title of ["Refund for Jo", "Password reset for Sam", "Invoice copy for Lee"]) {
    assert.equal((await api(ada.token, "POST", `/connections/${connection}/boards/${board.id}/tasks`, { title })).status, 201);
  }
  assert.equal((await api(ada.token, "PUT", `/connections/${connection}/boards/${board.id}/share`, { workspace_id: space })).status, 200);

  adaPage = await openPage(run.browser.context, run.hub.url);
  boPage = await openPage(second.context, run.hub.url);
});

after(async () => {
  await second?.close();
  await run?.close();
});

const openTeam = (page) =>
  page
    .getByRole("link", { name: /Team/ })
    .or(page.getByRole("button", { name: /^Team$/ }))
    .first()
    .click();

test(
  "Ada shares a column into a new queue; Bo takes, Ada sees it live; Bo puts it back; two takers at once get different tasks",
  withShot(
    () => ({ ada: adaPage, bo: boPage }),
    "shared",
    async () => {
      await signIn(adaPage, people.ada, { url: run.site.url });
      await adaPage.getByTestId("start-picks").waitFor({ timeout: 20_000 });
      await signIn(boPage, people.bo, { url: run.site.url });
      await boPage.getByTestId("start-picks").waitFor({ timeout: 20_000 });

      // Ada: the column's "Add to a shared queue…" on the space's board makes a queue that follows it.
      await adaPage
        .getByRole("link", { name: /^Board/ })
        .or(adaPage.getByRole("button", { name: /^Board$/ }))
        .first()
        .click();
      await adaPage.locator("[data-task-id]").filter({ hasText: "Refund for Jo" }).first().waitFor({ timeout: 15_000 });
      await adaPage.getByRole("button", { name: "Add to a shared queue…" }).first().click();
      const dialog = adaPage.getByRole("dialog", { name: "Add to a shared queue" });
      await dialog.waitFor();
      await dialog.getByText("3 tasks from Support. Whoever takes one has it to themselves.").waitFor();
      // The backdrop is blurred, unless the page is told it is drawn in software (then only dimmed).
      const backdropBlur = (software) =>
        dialog.evaluate((panel, on) => {
          document.documentElement.classList.toggle("software-drawing", on);
          return getComputedStyle(panel.parentElement).backdropFilter;
        }, software);
      assert.match(await backdropBlur(false), /blur/);
      assert.equal(await backdropBlur(true), "none");
      assert.match(await backdropBlur(false), /blur/);
      await dialog.getByRole("button", { name: "Make the queue" }).click();
      await dialog.getByText("Give the queue a name.").waitFor();
      await dialog.getByLabel("Name").fill("Support inbox");
      await dialog.getByText("Keep adding what arrives in To do").waitFor();
      await adaPage.screenshot({ path: join(shots, "shared-dialog.png") });
      await dialog.getByRole("button", { name: "Make the queue" }).click();
      await adaPage.getByText("Support inbox made with 3 tasks. Take the next from Team.").waitFor({ timeout: 15_000 });
      const stored = (await api(ada.token, "GET", `/workspaces/${space}/queues`)).body.data;
      assert.deepEqual(
        stored.map((q) => [q.name, q.items.length, q.follows[0]?.column_name]),
        [["Support inbox", 3, "To do"]],
      );

      // Both on the Team screen.
      await openTeam(adaPage);
      const adaPanel = adaPage.getByTestId("shared-queue-panel");
      await adaPanel.getByTestId("shared-queue-line").getByText("3 waiting", { exact: false }).waitFor({ timeout: 15_000 });
      await openTeam(boPage);
      const boPanel = boPage.getByTestId("shared-queue-panel");
      await boPanel.waitFor({ timeout: 15_000 });

      // Bo takes the next: his timer runs on the queue's first task, and Ada's panel says so without a reload.
      const order = stored[0].items.map((i) => i.task_title);
      await boPanel.getByRole("button", { name: "Take next" }).click();
      await boPage.getByTestId("session-title").getByText(order[0]).waitFor({ timeout: 15_000 });
      await adaPanel
        .getByTestId("shared-queue-line")
        .getByText(/2 waiting · 2 new today · Bo has 1$/)
        .waitFor({ timeout: 15_000 });
      await boPage.getByTestId("shared-work-panel").getByText(`Yours: ${order[0]}`).waitFor();
      await adaPage.screenshot({ path: join(shots, "shared-ada-sees-bo.png") });
      await boPage.screenshot({ path: join(shots, "shared-bo-took.png") });

      // Bo puts it back from the Team screen: first in line again, for everyone.
      await openTeam(boPage);
      const taken = boPanel.getByTestId("shared-item").filter({ hasText: order[0] });
      await taken.getByText("Yours").waitFor({ timeout: 15_000 });
      await taken.getByRole("button", { name: "Put it back, first in line" }).click();
      await adaPanel
        .getByTestId("shared-queue-line")
        .getByText(/^Open to everyone · 3 waiting · 3 new today$/)
        .waitFor({ timeout: 15_000 });
      let items = (await api(ada.token, "GET", `/workspaces/${space}/queues`)).body.data[0].items;
      assert.deepEqual(
        items.map((i) => [i.task_title, i.taken_by]),
        order.map((title) => [title, null]),
      );

      // Bo stops his timer; then both press Take next at once and each gets a task of their own.
      const running = (await api(bo.token, "GET", "/sessions/active")).body.data;
      assert.equal((await api(bo.token, "POST", `/sessions/${running.id}/events`, { type: "stop" })).status, 200);
      await boPage.getByText("Focus · elapsed").waitFor({ state: "detached", timeout: 15_000 });
      await boPanel
        .getByTestId("shared-queue-line")
        .getByText(/3 waiting/)
        .waitFor({ timeout: 15_000 });
      await Promise.all([adaPanel.getByRole("button", { name: "Take next" }).click(), boPanel.getByRole("button", { name: "Take next" }).click()]);
      await adaPage
        .getByTestId("shared-work-panel")
        .getByText(/^Yours: /)
        .waitFor({ timeout: 15_000 });
      await boPage
        .getByTestId("shared-work-panel")
        .getByText(/^Yours: /)
        .waitFor({ timeout: 15_000 });
      items = (await api(ada.token, "GET", `/workspaces/${space}/queues`)).body.data[0].items;
      const takers = items
        .filter((i) => i.taken_by)
        .map((i) => i.taken_by.name)
        .sort();
      assert.deepEqual(takers, ["Ada Lovelace", "Bo Brown"]);
      const adaOn = (await api(ada.token, "GET", "/sessions/active")).body.data;
      const boOn = (await api(bo.token, "GET", "/sessions/active")).body.data;
      assert.notEqual(adaOn.task_id, boOn.task_id);
      await adaPage.screenshot({ path: join(shots, "shared-both.png") });

      // Ada completes hers from Focus: it leaves the queue for everyone, Bo's stays his.
      await adaPage
        .getByRole("link", { name: /^Focus/ })
        .or(adaPage.getByRole("button", { name: /^Focus$/ }))
        .first()
        .click();
      await adaPage.getByTestId("session-title").getByText(adaOn.task_title).waitFor({ timeout: 15_000 });
      await adaPage.getByRole("button", { name: "Complete", exact: true }).click();
      await adaPage
        .getByTestId("shared-work-panel")
        .getByText(/^Next: /)
        .waitFor({ timeout: 15_000 });
      await boPage.getByTestId("shared-work-panel").getByText(`Yours: ${boOn.task_title}`).waitFor();
      items = (await api(bo.token, "GET", `/workspaces/${space}/queues`)).body.data[0].items;
      assert.deepEqual(
        items.map((i) => [i.task_title, i.taken_by?.name ?? null]).filter(([title]) => title !== boOn.task_title),
        [[order.find((title) => title !== adaOn.task_title && title !== boOn.task_title), null]],
      );
      assert.ok(items.some((i) => i.task_title === boOn.task_title && i.taken_by?.name === "Bo Brown"));
    },
  ),
);
