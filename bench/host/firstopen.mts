// The quick entry panel's first open in the real host, signed in to a stand-in hub: from the
// toggle_quick command to a field that takes keys, and to the quick box itself. The panel's script
// loads when it is first shown, so its first open is the slow one; the second open is printed beside
// it. One start of the app per run (each run has its own display, bus and keyring); prints one line;
// asserts nothing.
//
//   bash tests/with-display.sh node_modules/.bin/tsx bench/host/firstopen.mts
//   VANTLE_APP names the built host (an older build to set beside a newer one).
import { spawn, spawnSync } from "node:child_process";
import { startHub } from "../../tests/e2e-browser/harness.mjs";
import { hubCall, signIn, VantleApp, waitFor } from "../../tests/e2e/harness";
import { verdict } from "../aims.mjs";

const user = { email: "bench@example.com", password: "first-open-bench", name: "Bench" };

/** Watches the quick page every 2 ms (hidden pages keep their timers) for a focused field and the box. */
const watch = `
  window.__open = { field: 0, box: 0 };
  const box = () => [...document.querySelectorAll("input")].find((i) => i.placeholder === "What are you working on?");
  const timer = setInterval(() => {
    const now = Date.now();
    if (!window.__open.field && document.activeElement && document.activeElement.tagName === "INPUT") window.__open.field = now;
    if (!window.__open.box && box()) window.__open.box = now;
    if (window.__open.field && window.__open.box) clearInterval(timer);
  }, 2);
  return true;`;

async function openOnce(app: VantleApp): Promise<{ field: number; box: number }> {
  await app.window("quick");
  await app.run(watch);
  await app.window("main");
  const asked = Date.now();
  await app.invoke("toggle_quick");
  await app.window("quick");
  const seen = await waitFor("the quick box", async () => {
    const got = await app.run<{ field: number; box: number }>("return window.__open");
    return got.field && got.box ? got : undefined;
  }).catch(async (e) => {
    console.log(
      "the quick window when the box did not come:",
      JSON.stringify(
        await app.run(
          "return [window.__open, document.body.innerHTML.slice(0, 600), document.activeElement && document.activeElement.tagName, document.hasFocus()]",
        ),
      ),
    );
    throw e;
  });
  await app.window("main");
  await app.invoke("close_quick");
  await new Promise((r) => setTimeout(r, 500));
  return { field: seen.field - asked, box: seen.box - asked };
}

const hub = await startHub();
const wm = spawnSync("sh", ["-c", "command -v openbox"]).status === 0 ? spawn("openbox", ["--sm-disable"], { stdio: "ignore" }) : null;
try {
  await hubCall(hub.url, undefined, "POST", "/__test/seed", { users: [user] });
  const app = await VantleApp.start({ env: { VANTLE_HUB_URL: hub.url } });
  try {
    await signIn(app, hub.url, user);
    await new Promise((r) => setTimeout(r, 3000));
    const first = await openOnce(app);
    const second = await openOnce(app);
    console.log(
      `quick panel from toggle_quick: first open, a field taking keys ${first.field} ms, the quick box ${first.box} ms; second open ${second.field} ms, ${second.box} ms ` +
        `(aim: a field taking keys within 100 ms, each open: ${verdict(Math.max(first.field, second.field) <= 100)})`,
    );
  } finally {
    await app.stop();
  }
} finally {
  wm?.kill();
  await hub.close();
}
process.exit(0);
