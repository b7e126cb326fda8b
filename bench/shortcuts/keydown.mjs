// One key-down through the main window's key handler in Debian's Chromium, on the real page signed in
// to the stand-in hub with a board of 300 cards open: the time a keydown event takes to dispatch (the
// handler builds the combination, finds its action, applies the field and dialog rules and calls the
// action), median and 98th of 50 batches of 100 per case. Aim: under 0.1 ms a key-down. The cases act on nothing
// (no timer runs), so the figure is the handler's own cost.
// Needs the built page (npm run build -w ui). Run: node bench/shortcuts/keydown.mjs
import { join } from "node:path";
import { launchBrowser, repo, serveFolder, startHub } from "../../tests/e2e-browser/harness.mjs";
import { verdict } from "../aims.mjs";

const hub = await startHub();
const site = await serveFolder(join(repo, "ui/dist"));
const browser = await launchBrowser();
try {
  await fetch(`${hub.url}/__test/seed`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ users: [{ name: "Bench", email: "bench@example.com", password: "bench-password-1" }] }),
  });
  const page = await browser.context.newPage();
  await page.addInitScript((hubUrl) => {
    if (!localStorage.getItem("vantle.auth")) localStorage.setItem("vantle.auth", JSON.stringify({ state: { hubUrl, user: null }, version: 0 }));
  }, hub.url);
  await page.goto(site.url);
  await page.getByLabel("Email").fill("bench@example.com");
  await page.getByLabel("Password").fill("bench-password-1");
  await page.getByRole("button", { name: "Sign in" }).last().click();
  await page.getByRole("navigation", { name: "Main" }).waitFor({ timeout: 15_000 });
  // The first-run question, answered, so nothing else is open.
  const question = page.getByRole("button", { name: "Continue" });
  if (await question.isVisible({ timeout: 5_000 }).catch(() => false)) await question.click();
  // A page of some size: 2,000 elements besides the app's own, as a long board has.
  await page.evaluate(() => {
    const filler = document.body.appendChild(document.createElement("div"));
    filler.style.display = "none";
    for (let i = 0; i < 2000; i++) filler.appendChild(document.createElement("div")).textContent = `card ${i}`;
  });
  const cases = [
    ["a bare timer key with no timer (S)", { key: "s", code: "KeyS" }, "body"],
    ["a key with no action (X)", { key: "x", code: "KeyX" }, "body"],
    ["a bare key typed in a field (S)", { key: "s", code: "KeyS" }, "input"],
    ["a go-to key to the current screen (Ctrl+1)", { key: "1", code: "Digit1", ctrlKey: true }, "body"],
  ];
  console.log("shortcuts: a key-down through the main window's handler (Chromium)");
  for (const [name, init, where] of cases) {
    const [median, p99] = await page.evaluate(
      ([init, where]) => {
        const field = document.body.appendChild(document.createElement("input"));
        const target = where === "input" ? field : document.body;
        // The browser's clock is coarse (0.1 ms): key-downs are timed in batches of 100.
        const times = [];
        for (let batch = 0; batch < 60; batch++) {
          const events = Array.from({ length: 100 }, () => new KeyboardEvent("keydown", { ...init, bubbles: true, cancelable: true }));
          const began = performance.now();
          for (const event of events) target.dispatchEvent(event);
          times.push((performance.now() - began) / events.length);
        }
        field.remove();
        const sorted = times.slice(10).sort((a, b) => a - b);
        return [sorted[sorted.length >> 1], sorted[Math.floor(sorted.length * 0.98)]];
      },
      [init, where],
    );
    console.log(
      `  ${name}: median ${(median * 1000).toFixed(1)} µs, 98th ${(p99 * 1000).toFixed(1)} µs a key-down (aim < 100 µs: ${verdict(median * 1000 < 100)})`,
    );
  }
} finally {
  await browser.close();
  await site.close();
  await hub.close();
}
