// A connection's page with 500 boards in Debian's Chromium against the stand-in hub: from the click
// on the connection to its first board rows drawn (aim: under 100 ms) and to all 500, median of 7
// openings.
// Needs the built page (npm run build -w ui). Run: node bench/settings/browser.mjs
import { join } from "node:path";
import { launchBrowser, repo, serveFolder, startHub } from "../../tests/e2e-browser/harness.mjs";
import { verdict } from "../aims.mjs";

const hub = await startHub();
const site = await serveFolder(join(repo, "ui/dist"));
const browser = await launchBrowser();
try {
  const seeded = await fetch(`${hub.url}/__test/seed`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ users: [{ name: "Bench", email: "bench@example.com", password: "bench-password-1" }] }),
  }).then((r) => r.json());
  const boards = Array.from({ length: 500 }, (_, i) => ({ id: `list-${i}`, name: `List number ${i + 1}` }));
  await fetch(`${hub.url}/__test/boards`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ user_id: seeded.users[0].id, provider: "clickup", name: "Agency ClickUp", boards }),
  });
  const page = await browser.context.newPage();
  await page.addInitScript((hubUrl) => {
    if (!localStorage.getItem("vantle.auth")) localStorage.setItem("vantle.auth", JSON.stringify({ state: { hubUrl, user: null }, version: 0 }));
  }, hub.url);
  await page.goto(site.url);
  await page.getByLabel("Email").fill("bench@example.com");
  await page.getByLabel("Password").fill("bench-password-1");
  await page.getByRole("button", { name: "Sign in" }).last().click();
  await page.getByRole("button", { name: "Settings" }).first().click({ timeout: 15_000 });
  await page.getByRole("navigation", { name: "Settings" }).getByRole("button", { name: "Connections" }).click();
  const row = page.getByRole("button", { name: /Agency ClickUp/ });
  await row.waitFor();
  const times = [];
  for (let round = 0; round < 8; round++) {
    const ms = await page.evaluate(
      () =>
        new Promise((done) => {
          const button = [...document.querySelectorAll("button")].find((b) => b.textContent?.includes("Agency ClickUp"));
          const began = performance.now();
          button.click();
          let first = null;
          const check = () => {
            const n = document.querySelectorAll("li[data-board]").length;
            if (n > 0 && first === null) first = performance.now() - began;
            if (n === 500) done([first, performance.now() - began]);
            else requestAnimationFrame(check);
          };
          check();
        }),
    );
    if (round > 0) times.push(ms);
    await page.evaluate(() =>
      [...document.querySelectorAll("button")]
        .find((b) => b.textContent?.trim() === "Connections" && b.closest("main, section, div")?.querySelector("h2"))
        ?.click(),
    );
    await page.waitForFunction(() => document.querySelectorAll("li[data-board]").length === 0);
  }
  const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];
  const first = median(times.map((t) => t[0]));
  const all = median(times.map((t) => t[1]));
  console.log("connection page with 500 boards (Chromium)");
  console.log(`  open to its first rows drawn: median ${first.toFixed(1)} ms; aim under 100 ms: ${verdict(first < 100)}`);
  console.log(`  open to all 500 rows drawn: median ${all.toFixed(1)} ms`);
} finally {
  await browser.close();
  await site.close();
  await hub.close();
}
