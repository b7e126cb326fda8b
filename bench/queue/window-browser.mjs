// The queue window with 500 cards in Debian's Chromium against the stand-in hub: from choosing
// "Open your queue" in the quick box to the list shown (aim: under 100 ms), and from "Do this next"
// on card 400 (scrolled into view first) to the list showing it moved (aim: within one 16 ms frame);
// each timed in the page from the click to the frame that shows the result; and scrolling the
// whole list a frame at a time (aim: 60 frames a second).
// Run: node bench/queue/window-browser.mjs (the page must be built: npm run build -w ui)
import { join } from "node:path";
import { launchBrowser, repo, serveFolder, startHub } from "../../tests/e2e-browser/harness.mjs";
import { verdict } from "../aims.mjs";

const hub = await startHub();
const site = await serveFolder(join(repo, "ui/dist"));
const browser = await launchBrowser();
const api = async (token, method, path, body) => {
  const res = await fetch(`${hub.url}/api${path}`, {
    method,
    headers: { "content-type": "application/json", accept: "application/json", authorization: `Bearer ${token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return res.json();
};

try {
  const seeded = await fetch(`${hub.url}/__test/seed`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ users: [{ name: "Bench", email: "bench@example.com", password: "bench-queue-500" }] }),
  }).then((r) => r.json());
  const token = seeded.users[0].token;
  // The 500 cards on a board of the user's own: the hub keeps in a queue only cards that exist.
  const board = await fetch(`${hub.url}/__test/boards`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({
      user_id: seeded.users[0].id,
      provider: "native",
      boards: [{ id: "b", name: "Board", tasks: Array.from({ length: 500 }, (_, i) => ({ id: `t${i + 1}`, title: `Card ${i + 1}` })) }],
    }),
  }).then((r) => r.json());
  const connection = board.data.connection_id;
  const items = Array.from({ length: 500 }, (_, i) => ({ connection_id: connection, board_id: "b", board_name: "Board", task_id: `t${i + 1}`, task_title: `Card ${i + 1}` }));
  const saved = await api(token, "PUT", "/me/queue", { items });
  if (saved.data?.length !== 500) throw new Error(`the hub did not keep the queue of 500: ${JSON.stringify(saved).slice(0, 300)}`);

  const page = await browser.context.newPage();
  await page.addInitScript((hubUrl) => localStorage.setItem("vantle.auth", JSON.stringify({ state: { hubUrl, user: null }, version: 0 })), hub.url);
  // Chromium without a GPU composites in software. The host, drawing in software, tells the page so
  // and the page leaves the blur out from behind its dialogs (html.software-drawing): told the same
  // here, or every frame would pay for a blur the app never draws in software.
  await page.addInitScript(() => document.addEventListener("readystatechange", () => document.documentElement.classList.add("software-drawing"), { once: true }));
  await page.goto(site.url);
  await page.getByLabel("Email").fill("bench@example.com");
  await page.getByLabel("Password").fill("bench-queue-500");
  await page.getByRole("button", { name: "Sign in" }).last().click();
  const box = page.getByPlaceholder("What are you working on?").first();
  await box.waitFor({ timeout: 30_000 });

  const frameTimes = [];
  const idleTimes = [];
  const opens = [];
  const moves = [];
  for (let round = 0; round < 5; round++) {
    await api(token, "PUT", "/me/queue", { items });
    await page.waitForTimeout(300);
    await box.click();
    await box.fill("my queue");
    const option = page.getByRole("option").filter({ hasText: "Open your queue (500 waiting)" }).getByRole("button");
    await option.waitFor();
    opens.push(
      await option.evaluate(
        (button) =>
          new Promise((done) => {
            const began = performance.now();
            button.click();
            const check = () => {
              const list = document.querySelector("[data-testid=queue-list]");
              if (list?.getAttribute("data-count") === "500" && list.querySelector("[data-testid=queue-row]")) done(performance.now() - began);
              else requestAnimationFrame(check);
            };
            requestAnimationFrame(check);
          }),
      ),
    );
    // Card 400 scrolled into the list's view first (not timed).
    await page.evaluate(() => {
      const list = document.querySelector("[data-testid=queue-list]");
      list.scrollTop = 399 * 40;
      list.dispatchEvent(new Event("scroll"));
    });
    await page.locator("[data-testid=queue-row]").filter({ hasText: "Card 400" }).first().waitFor();
    moves.push(
      await page.evaluate(
        () =>
          new Promise((done) => {
            const row = [...document.querySelectorAll("[data-testid=queue-row]")].find((r) => r.textContent.startsWith("400Card 400"));
            const button = [...row.querySelectorAll("button")].find((b) => b.textContent === "Do this next");
            // Card 400 has left its place: the row numbered 400 now holds card 399.
            const moved = () => [...document.querySelectorAll("[data-testid=queue-row]")].some((r) => r.textContent.startsWith("400Card 399Board"));
            let changed = null;
            const watch = new MutationObserver(() => {
              if (changed === null && moved()) changed = performance.now() - began;
            });
            watch.observe(document.querySelector("[data-testid=queue-list]"), { subtree: true, childList: true, characterData: true });
            const began = performance.now();
            button.click();
            let frames = 0;
            const check = () => {
              frames++;
              if (moved()) {
                watch.disconnect();
                done({ ms: performance.now() - began, work: changed ?? performance.now() - began, frames });
              } else requestAnimationFrame(check);
            };
            requestAnimationFrame(check);
          }),
      ),
    );
    // The same window standing still: the frames' lengths this browser manages at all.
    idleTimes.push(
      ...(await page.evaluate(
        () =>
          new Promise((done) => {
            const times = [];
            let last = performance.now();
            // Each frame's own start time (the callback's argument), not when its callback happened to run.
            const step = (now) => {
              times.push(now - last);
              last = now;
              if (times.length > 60) done(times.slice(1));
              else requestAnimationFrame(step);
            };
            requestAnimationFrame(step);
          }),
      )),
    );
    // Scrolling the list from top to bottom, 40 px a frame: the frames' lengths.
    frameTimes.push(
      ...(await page.evaluate(
        () =>
          new Promise((done) => {
            const list = document.querySelector("[data-testid=queue-list]");
            list.scrollTop = 0;
            const times = [];
            let last = performance.now();
            // Each frame's own start time (the callback's argument), not when its callback happened to run.
            const step = (now) => {
              times.push(now - last);
              last = now;
              if (list.scrollTop + list.clientHeight >= list.scrollHeight - 1 || times.length > 600) done(times.slice(1));
              else {
                list.scrollTop += 40;
                requestAnimationFrame(step);
              }
            };
            requestAnimationFrame(step);
          }),
      )),
    );
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: "Your queue" }).waitFor({ state: "hidden" });
  }
  const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];
  console.log("queue window with 500 cards (Chromium, from the click to the frame that shows it)");
  console.log(`  open: median ${median(opens).toFixed(1)} ms over ${opens.length}; aim under 100 ms: ${verdict(median(opens) < 100)}`);
  const sorted = [...frameTimes].sort((a, b) => a - b);
  const p95 = sorted[Math.floor(sorted.length * 0.95)];
  console.log(`  the open window standing still: median frame ${median(idleTimes).toFixed(1)} ms`);
  // Frame start times come from a clock that wanders a few tenths of a millisecond either side of
  // 16.7 ms; a frame that missed its turn shows as about 33 ms. Late: over 20 ms.
  const late = frameTimes.filter((ms) => ms > 20).length;
  console.log(
    `  scrolling 500 rows: median frame ${median(frameTimes).toFixed(1)} ms, 95th percentile ${p95.toFixed(1)} ms, ${late} of ${frameTimes.length} frames late; aim 60 fps (95% of frames on time): ${verdict(p95 <= 20)}`,
  );
  // The time to the frame includes the wait for that frame to come round (up to one frame, wherever
  // the click falls in it); the work is the page's own, from the click to the list changed. The aim
  // is met when the first frame after the click already shows the move, every time.
  const firstFrame = moves.filter((m) => m.frames === 1).length;
  console.log(
    `  "Do this next" on card 400: the list changed after a median ${median(moves.map((m) => m.work)).toFixed(1)} ms of work, on screen at the next frame after a median ${median(moves.map((m) => m.ms)).toFixed(1)} ms; shown by the first frame after the click in ${firstFrame} of ${moves.length}; aim within one 16 ms frame: ${verdict(firstFrame === moves.length)}`,
  );
} finally {
  await browser.close();
  await site.close();
  await hub.close();
}
