// The Focus screen in a real browser against the stand-in hub: start a task from the start view, watch
// the ring count, take an interruption with a reason, resume, end the session and get its receipt.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { launchBrowser, repo, serveFolder, startHub } from "./harness.mjs";

const shots = process.env.VANTLE_SHOTS ?? join(repo, "tests/e2e-browser/out");
let hub;
let page;
let site;
let browser;
let token;

async function api(method, path, body) {
  const answer = await fetch(`${hub.url}/api${path}`, {
    method,
    headers: { "content-type": "application/json", accept: "application/json", authorization: `Bearer ${token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await answer.text();
  return { status: answer.status, body: text ? JSON.parse(text) : null };
}

before(async () => {
  hub = await startHub();
  site = await serveFolder(join(repo, "ui/dist"));
  browser = await launchBrowser();
  const seeded = await fetch(`${hub.url}/__test/seed`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ users: [{ name: "Grace Hopper", email: "grace@example.com", password: "compiler-1952" }] }),
  }).then((r) => r.json());
  token = seeded.users[0].token;
  // Focus blocks on, pomodoro by default: the start view starts a pomodoro run.
  const settings = await api("PUT", "/me/settings", { blocks: true, default_mode: "pomodoro" });
  assert.equal(settings.status, 200);
  const connection = (await api("GET", "/connections")).body.data.find((c) => c.provider === "native");
  const board = (await api("POST", `/connections/${connection.id}/boards`, { name: "Client work" })).body.data;
  const task = await api("POST", `/connections/${connection.id}/boards/${board.id}/tasks`, { title: "Write the report", column_id: "doing" });
  assert.equal(task.status, 201);

  page = await browser.context.newPage();
  page.on("pageerror", (error) => console.error("page error:", error.message));
  await page.addInitScript((hubUrl) => {
    if (!localStorage.getItem("vantle.auth")) {
      localStorage.setItem("vantle.auth", JSON.stringify({ state: { hubUrl, user: null }, version: 0 }));
    }
  }, hub.url);
});

after(async () => {
  await browser?.close();
  await site?.close();
  await hub?.close();
});

function withShot(name, body) {
  return async () => {
    try {
      await body();
    } catch (error) {
      await page?.screenshot({ path: join(shots, `${name}-failed.png`) }).catch(() => {});
      throw error;
    }
  };
}

const clockText = () => page.getByTestId("ring-clock").textContent();

test("start a task from the start view, interrupt it with a reason, resume, end it and read the receipt", withShot("focus", async () => {
  await page.goto(site.url);
  await page.getByLabel("Email").fill("grace@example.com");
  await page.getByLabel("Password").fill("compiler-1952");
  await page.getByRole("button", { name: "Sign in" }).last().click();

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
  await page.screenshot({ path: join(shots, "focus-running.png") });

  await page.getByRole("button", { name: "Interruption" }).click();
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

  // The hub holds the session's story in order.
  const sessions = (await api("GET", "/sessions")).body.data;
  assert.equal(sessions.length, 1);
  assert.deepEqual(
    sessions[0].events.map((e) => e.type),
    ["start", "pause", "label", "resume", "stop"],
  );
  assert.equal(sessions[0].events[2].reason, "Call");
}));
