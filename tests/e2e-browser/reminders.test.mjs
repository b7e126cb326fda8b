// The Reminders sync in a plain browser: even with a list linked on this computer, there is no
// Reminders card, no mark beside the board, no lost-access notice, and nothing runs.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { launchBrowser, repo, serveFolder, startHub } from "./harness.mjs";

let hub;
let site;
let browser;
let page;
let token;
let board;

async function api(method, path, body) {
  const answer = await fetch(`${hub.url}/api${path}`, {
    method,
    headers: { "content-type": "application/json", accept: "application/json", authorization: `Bearer ${token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return (await answer.json()).data;
}

before(async () => {
  hub = await startHub();
  site = await serveFolder(join(repo, "ui/dist"));
  browser = await launchBrowser();
  const seeded = await fetch(`${hub.url}/__test/seed`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ users: [{ name: "Ada Lovelace", email: "ada@example.com", password: "analytical-1843" }] }),
  }).then((r) => r.json());
  token = seeded.users[0].token;
  const [native] = await api("GET", "/connections");
  board = await api("POST", `/connections/${native.id}/boards`, { name: "Errands" });
  const link = {
    account: `${hub.url}#${seeded.users[0].id}`, list_id: "L", list_title: "Errands", connection_id: String(board.connection_id), board_id: board.id, on: true,
    pairs: [], ignored_reminders: [], ignored_tasks: [], last_synced_at: null, last_error: "Something went wrong.", last_log: [],
  };
  page = await browser.context.newPage();
  page.on("pageerror", (error) => console.error("page error:", error.message));
  await page.addInitScript(({ hubUrl, link }) => {
    if (!localStorage.getItem("vantle.auth")) localStorage.setItem("vantle.auth", JSON.stringify({ state: { hubUrl, user: null }, version: 0 }));
    localStorage.setItem("vantle.reminders", JSON.stringify({ state: { links: [link] }, version: 0 }));
  }, { hubUrl: hub.url, link });
});

after(async () => {
  await browser?.close();
  await site?.close();
  await hub?.close();
});

test("no Reminders card, mark or notice, and no sync, outside the app", async () => {
  await page.goto(site.url);
  await page.getByLabel("Email").fill("ada@example.com");
  await page.getByLabel("Password").fill("analytical-1843");
  await page.getByRole("button", { name: "Sign in" }).last().click();
  const firstRun = page.getByRole("dialog", { name: "How do you work?" });
  await firstRun.or(page.getByRole("navigation", { name: "Main" })).first().waitFor({ timeout: 15_000 });
  await page.waitForTimeout(500);
  if (await firstRun.isVisible()) await firstRun.getByRole("button", { name: "Continue" }).click();
  await page.getByRole("button", { name: "Board" }).first().click({ timeout: 15_000 });
  await page.getByRole("button", { name: /Errands/ }).first().click({ timeout: 15_000 });
  await page.getByRole("menuitemcheckbox", { name: /Errands/ }).first().waitFor({ timeout: 10_000 });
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
