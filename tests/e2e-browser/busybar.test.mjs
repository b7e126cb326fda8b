// The BUSY Bar in a real browser against the stand-in hub and the stand-in bar program: in a plain
// browser Settings has no bar card; in a page given a stand-in desktop runtime (its bar requests
// carried to vantle-fake-bar on 127.0.0.1), linking the bar from the card puts the running timer on it.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { after, before, test } from "node:test";
import { hubApi, openPage, passFirstRun, repo, seedUsers, shots, signIn, startRun, withShot } from "./harness.mjs";

const barProgram = join(process.env.VANTLE_BUILD ?? join(repo, "build"), "app/vantle-fake-bar");
const ada = { name: "Ada Lovelace", email: "ada@example.com", password: "analytical-1843" };
let run;
let bar;
let api;

function startBar() {
  assert.ok(existsSync(barProgram), `${barProgram} is missing: build the host first`);
  const child = spawn(barProgram, [], { stdio: ["pipe", "pipe", "inherit"] });
  return new Promise((done, fail) => {
    child.once("error", fail);
    createInterface({ input: child.stdout }).once("line", (line) => {
      const ports = JSON.parse(line);
      done({ child, url: `http://127.0.0.1:${ports.bar}`, control: `http://127.0.0.1:${ports.control}` });
    });
  });
}

const drawing = async () => (await (await fetch(`${bar.control}/drawings`)).json()).vantle ?? null;

before(async () => {
  run = await startRun();
  bar = await startBar();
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
    mode: "pomodoro",
    rhythm: null,
  });
  assert.equal(started.status, 201);
});

after(async () => {
  await run?.close();
  bar?.child.stdin.end();
  bar?.child.kill("SIGTERM");
});

async function signedInPage(shell) {
  // Each page starts signed out against the run's hub, whatever the one before it kept.
  const page = await openPage(run.browser.context, run.hub.url, { overwrite: true });
  if (shell) {
    // A stand-in desktop runtime: bar requests go out through the test (as the host would send them),
    // secrets stay in memory, every other command answers nothing.
    await page.exposeBinding("__barRequest", async (_source, { method, url, token: barToken, body }) => {
      const headers = { "X-Busy-Api-Version": "27.7.0", Accept: "application/json" };
      if (barToken) headers["X-API-Token"] = barToken;
      if (body !== null) headers["Content-Type"] = "application/json";
      const answer = await fetch(url, { method, headers, body: body === null ? undefined : JSON.stringify(body) });
      const text = await answer.text();
      let parsed = text;
      try {
        parsed = JSON.parse(text);
      } catch {
        // the answer's text as it came
      }
      return { status: answer.status, body: parsed };
    });
    await page.addInitScript(() => {
      const secrets = new Map();
      const key = (a) => `${a.kind}:${a.hubUrl ?? ""}`;
      window.__VANTLE__ = {
        label: "main",
        settings: {},
        invoke: async (command, args) => {
          if (command === "busy_bar_request") return window.__barRequest(args);
          if (command === "busy_bar_claim") return { ok: true, held_by: null };
          if (command === "secret_read") return secrets.get(key(args)) ?? null;
          if (command === "secret_write") return void secrets.set(key(args), args.value);
          if (command === "secret_delete") return void secrets.delete(key(args));
          if (command === "apple_status") return { available: false, reminders: "undetermined", calendar: "undetermined" };
          return null;
        },
        listen: async () => () => {},
        emit: async () => {},
        emitTo: async () => {},
      };
    });
  }
  await signIn(page, ada, { url: run.site.url });
  await passFirstRun(page);
  await page.getByRole("button", { name: "Settings" }).first().click({ timeout: 15_000 });
  await page.getByRole("navigation", { name: "Settings" }).getByRole("button", { name: "Integrations" }).click();
  return page;
}

test("in a plain browser Settings has no BUSY Bar card", async () => {
  const page = await signedInPage(false);
  await page.getByRole("button", { name: "Make key" }).waitFor();
  assert.equal(await page.getByRole("switch", { name: "Show my timer on the BUSY Bar" }).count(), 0);
  assert.equal(await page.getByTestId("busy-bar-button").count(), 0);
  await page.close();
});

let linking;

test(
  "linking a bar from the settings card puts the running timer on it",
  withShot(
    () => linking,
    "busybar",
    async () => {
      const page = await signedInPage(true);
      linking = page;
      const card = page.getByRole("region", { name: "BUSY Bar" });
      await card.getByLabel("Address").fill(bar.url);
      await card.getByLabel("Address").press("Enter");
      await card.getByRole("switch", { name: "Show my timer on the BUSY Bar" }).click();

      let shown = null;
      for (let i = 0; i < 200 && shown?.title?.text !== "Write the report"; i++) {
        shown = await drawing();
        if (shown?.title?.text !== "Write the report") await new Promise((r) => setTimeout(r, 100));
      }
      assert.equal(shown?.title?.text, "Write the report");
      assert.equal(shown.label.text, "Focus");
      assert.deepEqual([shown.clock.direction, shown.clock.color], ["time_left", "#8B83F0FF"]);

      // Test greets on the bar, and the card tells how it went.
      await card.getByRole("button", { name: "Test" }).click();
      await card.getByTestId("busy-bar-result").getByText("OK", { exact: true }).waitFor();
      await page.screenshot({ path: join(shots, "busybar-card.png") });
      await page.getByTestId("busy-bar-button").click();
      await page.getByRole("menu", { name: "BUSY Bar" }).getByText("Showing your timer.").waitFor();
      await page.screenshot({ path: join(shots, "busybar-menu.png") });
    },
  ),
);
