// The harness stops every stand-in hub it starts: one that misses its start window (a very loaded
// machine) before the start fails, one closed by its suite, and one its suite's process left behind.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { test } from "node:test";
import { startHub } from "./harness.mjs";

/** The processes whose environment carries this run's mark. */
function marked(mark) {
  return readdirSync("/proc")
    .filter((name) => /^\d+$/.test(name))
    .filter((pid) => {
      try {
        return readFileSync(`/proc/${pid}/environ`, "latin1").split("\0").includes(`VANTLE_HUB_MARK=${mark}`);
      } catch {
        return false; // ended while we looked, or not ours to read
      }
    });
}

async function until(what, check, ms = 15_000) {
  const deadline = Date.now() + ms;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const newMark = (what) => `${what}-${process.pid}-${Date.now()}`;

test("a hub that misses its start window is stopped before the start fails", async () => {
  const mark = newMark("missed");
  await assert.rejects(startHub({ VANTLE_HUB_MARK: mark }, { within: 1 }), /the hub did not start within 1 ms \(it has been stopped\)/);
  assert.deepEqual(marked(mark), []);
});

test("a hub that started answers, and is gone once closed", async () => {
  const mark = newMark("closed");
  const hub = await startHub({ VANTLE_HUB_MARK: mark });
  assert.equal(marked(mark).length, 1);
  assert.equal((await fetch(`${hub.url}/api/me`)).status, 401);
  await hub.close();
  assert.deepEqual(marked(mark), []);
});

test("a hub whose suite ends without closing it ends with the suite's process", async () => {
  const mark = newMark("left");
  const suite = spawn(
    process.execPath,
    [
      "--input-type=module",
      "-e",
      `const { startHub } = await import(${JSON.stringify(new URL("./harness.mjs", import.meta.url).href)}); await startHub({ VANTLE_HUB_MARK: ${JSON.stringify(mark)} }); console.log("started"); process.exit(0);`,
    ],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  let said = "";
  suite.stdout.on("data", (chunk) => (said += chunk));
  const code = await new Promise((ended) => suite.once("exit", ended));
  assert.equal(code, 0);
  assert.match(said, /started/);
  await until("the left hub to end", () => marked(mark).length === 0);
});
