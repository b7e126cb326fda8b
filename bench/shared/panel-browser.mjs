// A shared queue of 1,000 items in Debian's Chromium against the stand-in hub: from a click on the
// header's badge to the frame that shows the queue's window with its rows (aim: under 50 ms), and
// scrolling the whole list a frame at a time (aim: 60 frames a second).
// Run: node bench/shared/panel-browser.mjs (the page must be built: npm run build -w ui)
import { join } from "node:path";
import { launchBrowser, repo, serveFolder, startHub } from "../../tests/e2e-browser/harness.mjs";
import { verdict } from "../aims.mjs";

const count = 1000;
const hub = await startHub();
const site = await serveFolder(join(repo, "ui/dist"));
const browser = await launchBrowser();
const api = async (token, method, path, body) => {
  const res = await fetch(`${hub.url}/api${path}`, {
    method,
    headers: { "content-type": "application/json", accept: "application/json", authorization: `Bearer ${token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  if (res.status >= 400) throw new Error(`${method} ${path}: ${res.status} ${text}`);
  return text ? JSON.parse(text) : null;
};
const post = (path, body) =>
  fetch(`${hub.url}${path}`, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body) }).then((r) => r.json());

try {
  const seeded = await post("/__test/seed", { users: [{ name: "Bench", email: "bench@example.com", password: "bench-shared-1000" }] });
  const { id: userId, token } = seeded.users[0];
  await api(token, "PUT", "/me/settings", { blocks: false, default_mode: "open" });
  const space = (await api(token, "POST", "/workspaces", { name: "Studio" })).data.id;
  const tasks = Array.from({ length: count }, (_, i) => ({ id: `t${i + 1}`, title: `Support request number ${i + 1}` }));
  const made = await post("/__test/boards", { user_id: userId, provider: "native", boards: [{ id: "inbox", name: "Support", tasks }] });
  const connection = made.data.connection_id;
  await api(token, "PUT", `/connections/${connection}/boards/inbox/share`, { workspace_id: space });
  const items = tasks.map((t) => ({ connection_id: connection, board_id: "inbox", task_id: t.id }));
  const queue = (await api(token, "POST", `/workspaces/${space}/queues`, { name: "Support", open: true, items: items.slice(0, 200) })).data;
  for (let at = 200; at < count; at += 200) await api(token, "POST", `/queues/${queue.id}/items`, { items: items.slice(at, at + 200) });

  const page = await browser.context.newPage();
  await page.addInitScript((hubUrl) => localStorage.setItem("vantle.auth", JSON.stringify({ state: { hubUrl, user: null }, version: 0 })), hub.url);
  // Chromium without a GPU composites in software. The host, drawing in software, tells the page so
  // and the page leaves the blur out from behind its dialogs (html.software-drawing): told the same
  // here, or every frame would pay for a blur the app never draws in software.
  await page.addInitScript(() =>
    document.addEventListener("readystatechange", () => document.documentElement.classList.add("software-drawing"), { once: true }),
  );
  await page.goto(site.url);
  await page.getByLabel("Email").fill("bench@example.com");
  await page.getByLabel("Password").fill("bench-shared-1000");
  await page.getByRole("button", { name: "Sign in" }).last().click();
  const badge = page.getByTestId("shared-work-badge");
  await badge.waitFor({ timeout: 30_000 });
  await page.getByText(`Support · ${count}`).first().waitFor({ timeout: 30_000 });

  await page.screenshot({ path: join(repo, "tests/e2e-browser/out/bench-shared.png") });
  const opens = [];
  const frames = [];
  for (let round = 0; round < 3; round++) {
    opens.push(
      await badge.evaluate(
        (button, n) =>
          new Promise((done) => {
            const began = performance.now();
            button.click();
            const check = () => {
              if (performance.now() - began > 10_000) return done(Infinity);
              const list = document.querySelector("[role=dialog] [data-testid=shared-items]");
              if (list?.getAttribute("data-count") === String(n) && list.querySelector("[data-testid=shared-item]")) done(performance.now() - began);
              else requestAnimationFrame(check);
            };
            requestAnimationFrame(check);
          }),
        count,
      ),
    );
    // Scrolling the window's list from top to bottom, 80 px (about two rows) a frame: the frames' lengths.
    frames.push(
      ...(await page.evaluate(
        () =>
          new Promise((done) => {
            const box = document.querySelector("[role=dialog] [data-testid=shared-items]").closest(".overflow-y-auto");
            box.scrollTop = 0;
            const times = [];
            let last = performance.now();
            // Each frame's own start time (the callback's argument), not when its callback happened to run.
            const step = (now) => {
              times.push(now - last);
              last = now;
              if (box.scrollTop + box.clientHeight >= box.scrollHeight - 1 || times.length > 600) done(times.slice(1));
              else {
                box.scrollTop += 80;
                requestAnimationFrame(step);
              }
            };
            requestAnimationFrame(step);
          }),
      )),
    );
    await page.keyboard.press("Escape");
    await page.locator("[role=dialog] [data-testid=shared-items]").waitFor({ state: "detached" });
  }
  const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];
  const sorted = [...frames].sort((a, b) => a - b);
  const p95 = sorted[Math.floor(sorted.length * 0.95)];
  console.log(`shared queue window with ${count} items (Chromium, from the click to the frame that shows it)`);
  console.log(`  open: median ${median(opens).toFixed(1)} ms over ${opens.length}; aim under 50 ms: ${verdict(median(opens) < 50)}`);
  // Frame start times come from a clock that wanders a few tenths of a millisecond either side of
  // 16.7 ms; a frame that missed its turn shows as about 33 ms. Late: over 20 ms.
  const late = frames.filter((ms) => ms > 20).length;
  console.log(
    `  scrolling ${count} items: median frame ${median(frames).toFixed(1)} ms, 95th percentile ${p95.toFixed(1)} ms, ${late} of ${frames.length} frames late; aim 60 fps (95% of frames on time): ${verdict(p95 <= 20)}`,
  );
} finally {
  await browser.close();
  await site.close();
  await hub.close();
}
