// The Ledger in the real host: convert a time-only entry to money, quit, start again, and the week
// still offers "Undo convert" (the memory of conversions outlives the app).
import { readdirSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startHub, todaySpan } from "../e2e-browser/harness.mjs";
import { hubCall, seedUsers, signIn, VantleApp, waitFor } from "./harness";

let hub: { url: string; close: () => Promise<void> };
let first: VantleApp | undefined;
let again: VantleApp | undefined;
let home: string | undefined;
let entry: number;

const ada = { email: "ada@example.com", password: "analytical-engine", name: "Ada Lovelace" };
const api = async (token: string, method: string, path: string, body?: unknown) => (await hubCall(hub.url, token, method, path, body)).body;

beforeAll(async () => {
  hub = await startHub();
  const [{ token }] = await seedUsers(hub.url, [ada]);
  const native = (await api(token, "GET", "/api/connections")).data.find((c: { provider: string }) => c.provider === "native").id;
  const board = (await api(token, "POST", `/api/connections/${native}/boards`, { name: "Own time" })).data.id;
  const made = await api(token, "POST", "/__test/sessions", {
    sessions: [{ connection_id: native, board_id: board, board_name: "Own time", task_id: "t1", task_title: "Reading", ...todaySpan(Date.now(), 120, 30) }],
  });
  entry = made.data.ids[0];
});

afterAll(async () => {
  await first?.stop();
  await again?.stop();
  if (home) rmSync(home, { recursive: true, force: true });
  await hub?.close();
});

/** Whether a local-storage file of the app's web data holds the key (as UTF-8 or UTF-16 text). */
function storedOnDisk(home: string, key: string): boolean {
  const needles = [Buffer.from(key, "utf8"), Buffer.from(key, "utf16le")];
  const walk = (dir: string): boolean => {
    let entries;
    try {
      entries = readdirSync(dir, { withFileTypes: true });
    } catch {
      return false;
    }
    return entries.some((e) => {
      const path = join(dir, e.name);
      if (e.isDirectory()) return walk(path);
      if (!/localstorage/i.test(path)) return false;
      const bytes = readFileSync(path);
      return needles.some((n) => bytes.includes(n));
    });
  };
  return walk(join(home, "data"));
}

const clickButton = (text: string, within = "document") =>
  `const b = [...${within}.querySelectorAll("button")].find((x) => x.textContent.trim() === ${JSON.stringify(text)}); if (!b) return false; b.click(); return true;`;
const seen = (app: VantleApp, what: string, script: string, ms?: number) => app.until(what, script, ms);

/** Signs in unless the app still is, then opens the Ledger's Tracked tab. */
async function openTracked(app: VantleApp): Promise<void> {
  await signIn(app, hub.url, ada, { keepSession: true });
  await app.run(clickButton("Ledger", `document.querySelector("nav[aria-label=Main]")`));
  await seen(app, "the Tracked tab", `return !![...document.querySelectorAll("[role=radio]")].find((r) => r.textContent.startsWith("Tracked"))`);
  await app.run(`[...document.querySelectorAll("[role=radio]")].find((r) => r.textContent.startsWith("Tracked")).click();`);
}

it("converts an entry to money and still offers Undo convert after a restart", async () => {
  first = await VantleApp.start({ keepHome: true });
  home = first.home;
  await openTracked(first);
  const row = `document.querySelector('[data-testid="entry-${entry}"]')`;
  await seen(first, "today's entry", `return !!${row}`);
  expect(await first.run(clickButton("Convert to money", row))).toBe(true);
  await seen(first, "the conversion's message", `return document.body.textContent.includes("“Reading” is now under Billing")`);
  await seen(first, "Undo convert", `return [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Undo convert")`);
  // The driver ends the app at once; WebKit writes local storage to disk shortly after a change, so
  // wait until the record is on disk, as it is when a person quits a moment later.
  await waitFor("the converted record on disk", async () => (storedOnDisk(home!, "vantle.converted") ? true : undefined));
  await first.stop();
  first = undefined;

  again = await VantleApp.start({ home });
  await again.window("main");
  await openTracked(again);
  await seen(again, "Undo convert after the restart", `return [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Undo convert")`);
  expect(await again.run(`return !!document.querySelector('[data-testid="entry-${entry}"]')`)).toBe(false);
});
