// The task tray's description in the real host: ticking the second of two identical checklist lines
// saves that line only, and a link goes to the desktop's URL opener while the page stays where it is.
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startHub } from "../e2e-browser/harness.mjs";
import { hubCall, seedUsers, signIn, VantleApp, waitFor } from "./harness";

let hub: { url: string; close: () => Promise<void> };
let app: VantleApp | undefined;
let home: string;
let token: string;
let B: string;
let taskId: string;
const description = "Steps\n\n- [ ] call\n- [ ] call\n\nSee [the docs](https://example.com/docs?x=1).";

const ada = { email: "ada@example.com", password: "analytical-engine", name: "Ada Lovelace" };
const api = async (method: string, path: string, body?: unknown) => (await hubCall(hub.url, token, method, `/api${path}`, body)).body;

/** A home whose desktop sends https links to a script that writes them down, standing in for the browser. */
function homeWithOpener(): string {
  const dir = mkdtempSync(join(process.env.VANTLE_E2E_WORK ?? tmpdir(), "app-"));
  mkdirSync(join(dir, "config"), { recursive: true });
  mkdirSync(join(dir, "data", "applications"), { recursive: true });
  const script = join(dir, "opener.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> "${join(dir, "opened.txt")}"\n`);
  chmodSync(script, 0o755);
  writeFileSync(
    join(dir, "data", "applications", "vantle-test-opener.desktop"),
    `[Desktop Entry]\nType=Application\nName=Test opener\nExec=${script} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\nNoDisplay=true\n`,
  );
  writeFileSync(
    join(dir, "config", "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/https=vantle-test-opener.desktop\nx-scheme-handler/http=vantle-test-opener.desktop\n",
  );
  return dir;
}

beforeAll(async () => {
  hub = await startHub();
  [{ token }] = await seedUsers(hub.url, [ada]);
  const connection = (await api("GET", "/connections")).data[0].id;
  const board = (await api("POST", `/connections/${connection}/boards`, { name: "Launch" })).data;
  B = `/connections/${connection}/boards/${encodeURIComponent(board.id)}`;
  taskId = (await api("POST", `${B}/tasks`, { title: "Prepare the call", column_id: "todo", description })).data.id;
  home = homeWithOpener();
  app = await VantleApp.start({ home });
});

afterAll(async () => {
  await app?.stop();
  rmSync(home, { recursive: true, force: true });
  await hub?.close();
});

const seen = (what: string, script: string, ms?: number) => app!.until(what, script, ms);

it("ticks the second of two identical checklist lines and opens a description link outside the page", async () => {
  await signIn(app!, hub.url, ada);
  await app!.run(`[...document.querySelector("nav[aria-label=Main]").querySelectorAll("button")].find((b) => b.textContent.trim() === "Board").click();`);
  await seen("the card", `return !!document.querySelector('[data-card="${taskId}"]')`);
  await app!.run(`document.querySelector('[data-card="${taskId}"]').click();`);
  await seen("the description's boxes", `return document.querySelectorAll("[data-description] input[type=checkbox]").length === 2`);

  await app!.run(`document.querySelectorAll("[data-description] input[type=checkbox]")[1].click();`);
  await waitFor("the ticked line on the hub", async () => {
    const saved = (await api("GET", `${B}/tasks/${taskId}`)).data.description;
    return saved === description.replace("- [ ] call\n- [ ] call", "- [ ] call\n- [x] call") ? true : undefined;
  });

  const before = await app!.run(`return location.href`);
  await app!.run(`[...document.querySelectorAll("[data-description] a")].find((a) => a.textContent === "the docs").click();`);
  const opened = join(home, "opened.txt");
  await waitFor("the opener's call", async () =>
    existsSync(opened) && readFileSync(opened, "utf8").includes("https://example.com/docs?x=1") ? true : undefined,
  );
  expect(readFileSync(opened, "utf8").trim()).toBe("https://example.com/docs?x=1");
  expect(await app!.run(`return location.href`)).toBe(before);
  expect(await app!.run(`return !!document.querySelector("[data-description]")`)).toBe(true);
});
