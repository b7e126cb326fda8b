// Keyboard shortcuts in a real browser against the stand-in hub: go-to keys, Space pausing and
// resuming once (even on a focused button), a bare key typed in a field left to the field, and
// Settings → Keyboard clearing a key to "None" and resetting it.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hubApi, openPage, seedUsers, sessionEventAnswered, shots, signIn, startRun, withShot } from "./harness.mjs";

const ada = { name: "Ada Lovelace", email: "ada@example.com", password: "analytical-1843" };
let run;
let page;
let api;

before(async () => {
  run = await startRun();
  const [seeded] = await seedUsers(run.hub, [ada]);
  api = hubApi(run.hub, seeded.token);
  const connection = (await api("GET", "/connections")).body.data.find((c) => c.provider === "native");
  const board = (await api("POST", `/connections/${connection.id}/boards`, { name: "Client work" })).body.data;
  const task = (await api("POST", `/connections/${connection.id}/boards/${board.id}/tasks`, { title: "Write the report", column_id: "doing" })).body.data;
  const started = await api("POST", "/sessions", {
    connection_id: connection.id,
    board_id: board.id,
    board_name: board.name,
    task_id: task.id,
    task_title: task.title,
    mode: "open",
  });
  assert.equal(started.status, 201);
  page = await openPage(run.browser.context, run.hub.url);
});

after(() => run?.close());

const events = async () => {
  const active = (await api("GET", "/sessions/active")).body;
  const session = active?.data?.session ?? active?.session ?? active?.data ?? null;
  return session?.events?.map((e) => e.type) ?? [];
};
const waitForEvents = async (expected) => {
  for (let i = 0; i < 100; i++) {
    const now = await events();
    if (JSON.stringify(now) === JSON.stringify(expected)) return;
    await page.waitForTimeout(100);
  }
  assert.deepEqual(await events(), expected);
};

test(
  "drive the timer and the screens from the keyboard, and change a key in Settings → Keyboard",
  withShot(
    () => page,
    "shortcuts",
    async () => {
      await signIn(page, ada, { url: run.site.url });
      await page.getByText("Write the report").first().waitFor({ timeout: 20_000 });

      // Ctrl+4 goes to the Ledger, Ctrl+5 to Settings.
      await page.keyboard.press("Control+4");
      await page.getByRole("heading", { name: "Ledger" }).waitFor();
      await page.keyboard.press("Control+5");
      await page.getByRole("navigation", { name: "Settings" }).waitFor();

      // Space pauses; Space on a focused button resumes once, not twice.
      await sessionEventAnswered(page, () => page.keyboard.press("Space"));
      await waitForEvents(["start", "pause"]);
      const keyboardNav = page.getByRole("navigation", { name: "Settings" }).getByRole("button", { name: "Keyboard" });
      await keyboardNav.focus();
      await page.keyboard.press("Space");
      await waitForEvents(["start", "pause", "resume"]);

      // Settings → Keyboard: Backspace clears stop to "None"; "s" then does nothing; Reset brings it back.
      await keyboardNav.click();
      const stopRow = page.locator('[data-shortcut="stop"]');
      await stopRow.getByRole("button", { name: "Change" }).click();
      await stopRow.getByText("Press the new keys. Esc cancels, Backspace clears.").waitFor();
      await page.keyboard.press("Backspace");
      await stopRow.getByText("None", { exact: true }).waitFor();
      await page.screenshot({ path: join(shots, "shortcuts-settings.png") });
      await page.keyboard.press("s");
      await page.waitForTimeout(300);
      assert.deepEqual(await events(), ["start", "pause", "resume"]);
      await stopRow.getByRole("button", { name: "Reset Stop & tear off receipt" }).click();
      await stopRow.getByText("S", { exact: true }).waitFor();

      // A bare key typed in a field belongs to the field: the timer keeps running.
      await page.keyboard.press("Control+1");
      await page.keyboard.press("Control+k");
      const box = page.getByPlaceholder("What are you working on?");
      await box.waitFor();
      await box.focus();
      await page.keyboard.type("s");
      await page.waitForTimeout(300);
      assert.equal(await box.inputValue(), "s");
      assert.deepEqual(await events(), ["start", "pause", "resume"]);

      // Out of the field, S stops the timer.
      await box.blur();
      await page.locator("main").click({ position: { x: 5, y: 60 } });
      await page.keyboard.press("s");
      await waitForEvents([]);
    },
  ),
);
