// The Reminders sync in a plain browser: even with a list linked on this computer, there is no
// Reminders card, no mark beside the board, no lost-access notice, and nothing runs.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { hubApi, openPage, passFirstRun, seedUsers, signIn, startRun } from "./harness.mjs";

const ada = { name: "Ada Lovelace", email: "ada@example.com", password: "analytical-1843" };
let run;
let page;
let asAda;
let board;

const api = async (method, path, body) => (await asAda(method, path, body)).body.data;

before(async () => {
  run = await startRun();
  const [seeded] = await seedUsers(run.hub, [ada]);
  asAda = hubApi(run.hub, seeded.token);
  const [native] = await api("GET", "/connections");
  board = await api("POST", `/connections/${native.id}/boards`, { name: "Errands" });
  const link = {
    account: `${run.hub.url}#${seeded.id}`,
    list_id: "L",
    list_title: "Errands",
    connection_id: String(board.connection_id),
    board_id: board.id,
    on: true,
    pairs: [],
    ignored_reminders: [],
    ignored_tasks: [],
    last_synced_at: null,
    last_error: "Something went wrong.",
    last_log: [],
  };
  page = await openPage(run.browser.context, run.hub.url);
  await page.addInitScript((link) => {
    localStorage.setItem("vantle.reminders", JSON.stringify({ state: { links: [link] }, version: 0 }));
  }, link);
});

after(() => run?.close());

test("no Reminders card, mark or notice, and no sync, outside the app", async () => {
  await signIn(page, ada, { url: run.site.url });
  await passFirstRun(page, { settle: 500 });
  await page.getByRole("button", { name: "Board" }).first().click({ timeout: 15_000 });
  await page
    .getByRole("button", { name: /Errands/ })
    .first()
    .click({ timeout: 15_000 });
  await page
    .getByRole("menuitemcheckbox", { name: /Errands/ })
    .first()
    .waitFor({ timeout: 10_000 });
  const menu = await page.getByRole("menu").first().textContent();
  assert.ok(!menu.includes("Not syncing") && !/Errands\s*Reminders/.test(menu), menu);
  await page.keyboard.press("Escape");
  assert.equal(await page.getByText("This board has stopped syncing with Reminders.").count(), 0);
  assert.equal(await page.getByText(/The last sync with/).count(), 0);
  assert.equal(await page.getByText(/Vantle has lost access/).count(), 0);

  await page.getByRole("button", { name: "Settings" }).first().click();
  const nav = page.getByRole("navigation", { name: "Settings" });
  await nav.getByRole("button", { name: "General" }).waitFor();
  assert.equal(await nav.getByRole("button", { name: "Calendar & reminders" }).count(), 0);
  assert.equal(await page.getByText("Apple Reminders").count(), 0);
  // Nothing synced: the board is as it was made.
  assert.deepEqual(await api("GET", `/connections/${board.connection_id}/boards/${encodeURIComponent(board.id)}/tasks`), []);
});
