// The queue window with 500 cards in Debian's Chromium against the stand-in hub: from choosing
// "Open your queue" in the quick box to the list shown (aim: under 100 ms), and from "Do this next"
// on card 400 (scrolled into view first) to the list showing it moved (aim: within one 16 ms frame);
// each timed in the page from the click to the frame that shows the result; and scrolling the
// whole list a frame at a time (aim: 60 frames a second).
// Run: node bench/queue/window-browser.mjs (the page must be built: npm run build -w ui)
import { join } from "node:path";
import { launchBrowser, repo, serveFolder, startHub } from "../../tests/e2e-browser/harness.mjs";
import { saveQueue, seedQueue } from "./seed.mjs";
import { doThisNext, openQueue, queueLines, scrollFrames, showCard400, standingFrames } from "./measure.mjs";

const hub = await startHub();
const site = await serveFolder(join(repo, "ui/dist"));
const browser = await launchBrowser();
try {
  const seeded = await fetch(`${hub.url}/__test/seed`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ users: [{ name: "Bench", email: "bench@example.com", password: "bench-queue-500" }] }),
  }).then((r) => r.json());
  const token = seeded.users[0].token;
  const items = await seedQueue(hub.url, seeded.users[0]);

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
  await page.getByLabel("Password").fill("bench-queue-500");
  await page.getByRole("button", { name: "Sign in" }).last().click();
  const box = page.getByPlaceholder("What are you working on?").first();
  await box.waitFor({ timeout: 30_000 });

  const figures = { opens: [], moves: [], standing: [], scrolling: [] };
  for (let round = 0; round < 5; round++) {
    await saveQueue(hub.url, token, items);
    await page.waitForTimeout(300);
    await box.click();
    await box.fill("my queue");
    await page.getByRole("option").filter({ hasText: "Open your queue (500 waiting)" }).getByRole("button").waitFor();
    figures.opens.push(await page.evaluate(openQueue));
    // Card 400 scrolled into the list's view first (not timed).
    await page.waitForFunction(showCard400);
    figures.moves.push(await page.evaluate(doThisNext));
    figures.standing.push(...(await page.evaluate(standingFrames)));
    figures.scrolling.push(...(await page.evaluate(scrollFrames)));
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: "Your queue" }).waitFor({ state: "hidden" });
  }
  console.log("queue window with 500 cards (Chromium, from the click to the frame that shows it)");
  for (const line of queueLines(figures)) console.log(`  ${line}`);
} finally {
  await browser.close();
  await site.close();
  await hub.close();
}
