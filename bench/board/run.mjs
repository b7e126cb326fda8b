// The board page with a native board of 5 columns and 2,000 cards (subtasks, labels, assignees, due
// dates), driven in Debian's Chromium against the stand-in hub. Prints: entering the Board route to
// painted cards (aim 500 ms; 200 ms with the list cached), frame times while dragging a card over
// three columns with the column auto-scrolling (aim p95 within one frame, no task over 50 ms), one
// search keystroke (aim under 50 ms) and the list view's first render (aim 500 ms, as entering the
// route). Then the same board through the real host (bench/host/screens.mts, the built vantle-desktop
// under WebKitWebDriver on a virtual display): the route to painted cards, first and cached, the drag
// and the list view, against the same aims.
// Run: node bench/board/run.mjs   (builds nothing: build the page first with npm run build -w ui, and
// the host for its half; VANTLE_APP names the host, build/app/vantle-desktop by default)
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { launchBrowser, repo, serveFolder, startHub } from "../../tests/e2e-browser/harness.mjs";
import { verdict } from "../aims.mjs";
import { seedBigBoard } from "./seed.mjs";
import { cardsPainted, dragLine, idleLine, listLine, median, recordFrames, routeLine, stopFrames } from "./measure.mjs";

const CARDS = 2000;
const hub = await startHub();
const site = await serveFolder(join(repo, "ui/dist"));
const browser = await launchBrowser();

async function api(token, method, path, body) {
  const response = await fetch(`${hub.url}/api${path}`, {
    method,
    headers: { "content-type": "application/json", accept: "application/json", authorization: `Bearer ${token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${await response.text()}`);
  return (await response.json()).data;
}

/** The real-host half under a display of its own: its figures, or why there are none. */
function hostHalf(app, config) {
  return new Promise((resolve) => {
    const child = spawn(
      "bash",
      [join(repo, "tests/with-display.sh"), join(repo, "node_modules/.bin/tsx"), join(repo, "bench/host/screens.mts"), JSON.stringify(config)],
      {
        stdio: ["ignore", "pipe", "pipe"],
        env: { ...process.env, VANTLE_APP: app, VANTLE_TIME_LIMIT: "300" },
      },
    );
    let out = "";
    child.stdout.on("data", (b) => (out += b));
    child.stderr.on("data", (b) => (out += b));
    child.on("exit", () => {
      const line = /^SAMPLE (.*)$/m.exec(out);
      resolve(
        line
          ? { figures: JSON.parse(line[1]) }
          : {
              failed: out
                .split("\n")
                .slice(-15)
                .map((l) => l.slice(0, 300))
                .join("\n"),
            },
      );
    });
  });
}

try {
  const seeded = await fetch(`${hub.url}/__test/seed`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ users: [{ name: "Ada Lovelace", email: "ada@example.com", password: "analytical-engine" }] }),
  }).then((r) => r.json());
  const token = seeded.users[0].token;
  const me = seeded.users[0].id;
  // Answered already, so the first-run question does not cover the board.
  await api(token, "PUT", "/me/settings", { blocks: false, default_mode: "open" });
  const started = performance.now();
  await seedBigBoard(hub.url, me, "Ada Lovelace", CARDS);
  console.log(`board bench: seeded ${CARDS} cards in ${((performance.now() - started) / 1000).toFixed(1)} s`);

  const page = await browser.context.newPage();
  // The host's main window's size: the same columns on screen on both sides, so the drag's last stretch
  // is the same work for both (at a wider size Chromium's fourth column stood in view while the host's
  // drag scrolled the row of columns sideways to reach it).
  await page.setViewportSize({ width: 1180, height: 760 });
  await page.addInitScript((hubUrl) => {
    if (!localStorage.getItem("vantle.auth")) localStorage.setItem("vantle.auth", JSON.stringify({ state: { hubUrl, user: null }, version: 0 }));
  }, hub.url);
  await page.goto(site.url);
  await page.getByLabel("Email").fill("ada@example.com");
  await page.getByLabel("Password").fill("analytical-engine");
  await page.getByRole("button", { name: "Sign in" }).last().click();
  const nav = page.getByRole("navigation", { name: "Main" });
  await nav.waitFor({ timeout: 30_000 });

  // Entering the route to painted cards: the click, then the first frame after cards are in the DOM.
  const enter = async () => {
    await nav.getByRole("button", { name: "Focus" }).click();
    await page.waitForTimeout(300);
    const t0 = await page.evaluate(() => performance.now());
    await nav.getByRole("button", { name: "Board" }).click();
    return page.evaluate(cardsPainted, t0);
  };
  const cold = await enter();
  const cached = [];
  for (let i = 0; i < 5; i++) cached.push(await enter());
  const shown = await page.locator("[data-card]").count();
  console.log(`  ${routeLine(shown, cold, cached)}`);

  // One search keystroke: the input event to the next painted frame.
  const search = page.getByRole("searchbox", { name: "Search tasks" });
  const keys = [];
  for (const text of ["q", "qu", "quo", "quot", "quote", ""]) {
    keys.push(
      await search.evaluate(
        (input, value) =>
          new Promise((done) => {
            const t0 = performance.now();
            Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, value);
            input.dispatchEvent(new Event("input", { bubbles: true }));
            requestAnimationFrame(() => done(performance.now() - t0));
          }),
        text,
      ),
    );
  }
  console.log(
    `  one search keystroke to the next frame: median ${median(keys).toFixed(1)} ms, worst ${Math.max(...keys).toFixed(1)} ms (aim 50: ${verdict(median(keys) < 50)})`,
  );

  // A second of the board with nothing happening, then dragging a card over three columns, with the
  // last column scrolling at its bottom edge.
  await page.evaluate(recordFrames);
  await page.waitForTimeout(1000);
  const idle = await page.evaluate(stopFrames);
  await page.evaluate(recordFrames);
  const first = page.locator('[data-column="todo"] [data-card]').first();
  const box = await first.boundingBox();
  const target = await page.locator("[data-column]").nth(3).boundingBox();
  await page.mouse.move(box.x + 20, box.y + 10);
  await page.mouse.down();
  await page.mouse.move(box.x + 30, box.y + 20, { steps: 2 });
  await page.mouse.move(target.x + 60, target.y + 200, { steps: 60 });
  await page.mouse.move(target.x + 60, target.y + target.height - 10, { steps: 20 });
  await page.waitForTimeout(800);
  // A short pause after Escape and after the button's release: pressed back to back, headless Chromium's
  // browser process sometimes ends itself a moment later (the page reports nothing).
  await page.keyboard.press("Escape");
  await page.waitForTimeout(300);
  await page.mouse.up();
  await page.waitForTimeout(300);
  const { frames, long } = await page.evaluate(stopFrames);
  console.log(`  ${dragLine(frames, long)}`);
  console.log(`    ${idleLine(idle.frames)}`);

  // The list view's first render.
  let crashed = false;
  page.on("crash", () => (crashed = true));
  const listTime = await page
    .evaluate(
      () =>
        new Promise((done) => {
          const t0 = performance.now();
          [...document.querySelectorAll("[role=radio]")].find((r) => r.textContent === "List").click();
          const check = () => {
            if (document.querySelector("[data-row]")) requestAnimationFrame(() => done(performance.now() - t0));
            else requestAnimationFrame(check);
          };
          check();
        }),
    )
    .catch((error) => {
      // Reported, and the run goes on to the real host's half.
      console.log(`  the list view's first render: FAILED (${crashed ? "the page crashed" : error.message.split("\n")[0]})`);
      process.exitCode = 1;
      return null;
    });
  if (listTime !== null) console.log(`  ${listLine(listTime, await page.locator("[data-row]").count())}`);
  await browser.close().catch(() => undefined);

  // The same board through the real host, once the browser is gone so the two do not share the CPU.
  const app = process.env.VANTLE_APP ?? join(repo, "build/app/vantle-desktop");
  if (!existsSync(app)) {
    console.log(`  through the real host: not measured (no built host at ${app}; build it first)`);
  } else {
    const host = await hostHalf(app, { hubUrl: hub.url, email: "ada@example.com", password: "analytical-engine", token, screens: ["board", "list"] });
    if (host.failed) {
      // Printed, not fatal: the rest of make bench still runs.
      console.log(`  through the real host: the run failed:\n${host.failed}`);
    } else {
      const { shown: hostShown, cold: hostCold, cached: hostCached, drag, idle } = host.figures.board;
      console.log("  through the real host (WebKitGTK, driven through WebKitWebDriver):");
      console.log(`    ${routeLine(hostShown, hostCold, hostCached)}`);
      console.log(`    ${drag ? dragLine(drag.frames, drag.long) : "dragging over three columns: not measured (no To do card or fourth column on screen)"}`);
      if (idle) console.log(`      ${idleLine(idle.frames)}`);
      console.log(`    ${listLine(host.figures.list, host.figures.rows)}`);
    }
  }
} catch (error) {
  console.error("board bench failed:", error);
  process.exitCode = 1;
} finally {
  await browser.close().catch(() => undefined);
  await site.close();
  await hub.close();
}
