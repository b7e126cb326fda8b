// apple_status from the page through the host to the real helper and back: median and p99 of 200
// calls on a store folder of its own. Prints figures; asserts nothing.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { VantleApp } from "../../tests/e2e/harness";
import { verdict } from "../aims.mjs";

const store = mkdtempSync(join(process.env.VANTLE_E2E_WORK ?? "/tmp", "bench-apple-"));
mkdirSync(join(store, "calendars"));
writeFileSync(join(store, "access.json"), JSON.stringify({ reminders: "granted", calendar: "granted" }));
const app = await VantleApp.start({ env: { VANTLE_EVENT_STORE: store } });
try {
  await app.window("main");
  const times = await app.runAsync<number[]>(`
    const out = [];
    for (let i = 0; i < 200; i++) {
      const t = performance.now();
      await window.__VANTLE__.invoke("apple_status");
      out.push(performance.now() - t);
    }
    return out;`);
  times.sort((a, b) => a - b);
  const q = (p: number) => times[Math.min(times.length - 1, Math.floor(p * times.length))];
  console.log(
    `apple: apple_status page → host → helper, 200 calls: median ${q(0.5).toFixed(1)} ms, p99 ${q(0.99).toFixed(1)} ms (aim: median under 15 ms: ${verdict(q(0.5) < 15)})`,
  );
} finally {
  await app.stop();
  rmSync(store, { recursive: true, force: true });
}
