// What each window of the built page loads at start, in Debian's Chromium: the main window
// (index.html), the quick entry panel and the mini timer (panel.html#quick, #mini), each signed out as a
// fresh start is. Prints the scripts and style sheets each fetched before it had drawn its root (bytes
// as built and gzipped), the time from its navigation to its root drawn, and the largest script of the
// build beside Vite's 500 kB warning limit. Prints; asserts nothing.
// Run: node bench/page/windows.mjs (the page must be built: npm run build -w ui). BENCH_DIST names
// another built page folder (an older build, whose panels load index.html, to compare with).
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { launchBrowser, repo, serveFolder } from "../../tests/e2e-browser/harness.mjs";
import { verdict } from "../aims.mjs";

const dist = process.env.BENCH_DIST ?? join(repo, "ui/dist");
const panels = existsSync(join(dist, "panel.html")) ? "panel.html" : "index.html";
const windows = [
  ["main", "index.html"],
  ["quick", `${panels}#quick`],
  ["mini", `${panels}#mini`],
];
const rounds = 5;

const kB = (bytes) => `${(bytes / 1024).toFixed(0)} kB`;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const site = await serveFolder(dist);
const browser = await launchBrowser();
try {
  for (const [name, path] of windows) {
    const times = [];
    let files = new Set();
    for (let round = 0; round < rounds; round++) {
      const page = await browser.context.newPage();
      // Every round loads as a first start does: nothing from the browser's cache.
      const cdp = await browser.context.newCDPSession(page);
      await cdp.send("Network.enable");
      await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
      const fetched = new Set();
      page.on("request", (request) => {
        const url = new URL(request.url());
        if (/\.(js|css)$/.test(url.pathname)) fetched.add(url.pathname.slice(1));
      });
      await page.goto(`${site.url}${path}`);
      await page.waitForFunction(() => performance.getEntriesByName("vantle:render").length > 0);
      const time = await page.evaluate(() => performance.getEntriesByName("vantle:render")[0].startTime);
      times.push(time);
      files = fetched;
      await page.close();
    }
    const list = [...files].filter((f) => statSync(join(dist, f), { throwIfNoEntry: false }));
    const raw = list.reduce((sum, f) => sum + statSync(join(dist, f)).size, 0);
    const gz = list.reduce((sum, f) => sum + gzipSync(readFileSync(join(dist, f))).length, 0);
    console.log(
      `${name} window (${path}): ${list.length} files, ${kB(raw)} (${kB(gz)} gzipped); navigation to its root drawn ${median(times).toFixed(0)} ms (median of ${rounds})`,
    );
  }
  const scripts = readdirSync(join(dist, "assets")).filter((f) => f.endsWith(".js"));
  const largest = scripts.map((f) => [f, statSync(join(dist, "assets", f)).size]).sort((a, b) => b[1] - a[1])[0];
  console.log(`largest script: ${largest[0]} ${kB(largest[1])} (aim: at most 500 kB, where Vite warns: ${verdict(largest[1] <= 500 * 1024)})`);
} finally {
  await browser.close();
  await site.close();
}
