// The Focus screen in a real browser against the stand-in hub: start a task from the start view, watch
// the ring count and the header's time on the task, take an interruption with a reason, resume, end the
// session and get its receipt.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hubApi, openPage, seedUsers, shots, signIn, startRun, withShot } from "./harness.mjs";

const grace = { name: "Grace Hopper", email: "grace@example.com", password: "compiler-1952" };
let run;
let page;
let api;

before(async () => {
  run = await startRun();
  const [seeded] = await seedUsers(run.hub, [grace]);
  api = hubApi(run.hub, seeded.token);
  // Focus blocks on, pomodoro by default: the start view starts a pomodoro run.
  const settings = await api("PUT", "/me/settings", { blocks: true, default_mode: "pomodoro" });
  assert.equal(settings.status, 200);
  const connection = (await api("GET", "/connections")).body.data.find((c) => c.provider === "native");
  const board = (await api("POST", `/connections/${connection.id}/boards`, { name: "Client work" })).body.data;
  const task = await api("POST", `/connections/${connection.id}/boards/${board.id}/tasks`, { title: "Write the report", column_id: "doing" });
  assert.equal(task.status, 201);

  page = await openPage(run.browser.context, run.hub.url);
});

after(() => run?.close());

const clockText = () => page.getByTestId("ring-clock").textContent();

test("start a task from the start view, interrupt it with a reason, resume, end it and read the receipt", withShot(() => page, "focus", async () => {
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
