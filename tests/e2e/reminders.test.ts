// The Reminders sync in the real app: a copy of vantle-desktop whose vantle-apple is a wrapper that
// runs the real helper on a store folder of the test's own (TZ fixed to UTC), and can kill itself
// before or after a save once; the stand-in hub over HTTP. A list switched on from the Settings card
// becomes a board and stays in step both ways; lost access shows; killed runs leave no duplicate; a
// refused card says where the access file is, shows its folder and asks again.
// Every .ics written is read back with Python's icalendar (Debian's, hence /usr/bin/python3).
import { execFileSync } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startHub } from "../e2e-browser/harness.mjs";
import { appPath, hubCall, seedUsers, signIn, VantleApp, waitFor } from "./harness";

let hub: { url: string; close: () => Promise<void> };
let app: VantleApp | undefined;
let work: string;
let store: string;
let home: string;
let token: string;

const realHelper = resolve(dirname(appPath()), "vantle-apple");

const ada = { email: "ada@example.com", password: "analytical-engine", name: "Ada Lovelace" };
const api = async (method: string, path: string, body?: unknown) => (await hubCall(hub.url, token, method, `/api${path}`, body)).body;

type Todo = { uid: string; summary: string; status: string };
/** The list's reminders as another calendar program reads them. */
function readList(): Todo[] {
  const script = `
import json, sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], "rb").read())
print(json.dumps([{"uid": str(t.get("UID")), "summary": str(t.get("SUMMARY", "")), "status": str(t.get("STATUS", ""))} for t in cal.walk("VTODO")]))`;
  return JSON.parse(execFileSync("/usr/bin/python3", ["-c", script, join(store, "reminders", "errands.ics")]).toString()) as Todo[];
}

/** The real helper, as another program on this machine changing a reminder. */
function helper(command: string, input: unknown) {
  const out = execFileSync(realHelper, [command], { input: JSON.stringify(input), env: { ...process.env, VANTLE_EVENT_STORE: store, TZ: "UTC" } }).toString();
  return JSON.parse(out).data;
}

const access = (reminders: "granted" | "denied") => writeFileSync(join(store, "access.json"), JSON.stringify({ reminders, calendar: "undetermined" }));
const killNextSave = (when: "before" | "after") => writeFileSync(join(store, "kill-next-save"), when);

beforeAll(async () => {
  work = mkdtempSync(join(process.env.VANTLE_E2E_WORK ?? tmpdir(), "reminders-"));
  store = join(work, "store");
  mkdirSync(join(store, "reminders"), { recursive: true });
  writeFileSync(
    join(store, "reminders", "errands.ics"),
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Vantle tests//EN\r\nX-WR-CALNAME:Errands\r\nEND:VCALENDAR\r\n",
  );
  access("granted");
  helper("reminder-save", { list_id: "errands", title: "Buy milk" });
  helper("reminder-save", { list_id: "errands", title: "Post the letter", notes: "stamps\r\nin the drawer" });

  // The app's own folder: a copy of the program and, as its helper, a wrapper around the real one.
  const bin = join(work, "bin");
  mkdirSync(bin);
  copyFileSync(appPath(), join(bin, "vantle-desktop"));
  chmodSync(join(bin, "vantle-desktop"), 0o755);
  symlinkSync(resolve(dirname(appPath()), "sounds"), join(bin, "sounds"));
  writeFileSync(
    join(bin, "vantle-apple"),
    `#!/bin/sh
flag="$VANTLE_EVENT_STORE/kill-next-save"
if [ "$1" = "reminder-save" ] && [ -f "$flag" ]; then
  when=$(cat "$flag"); rm -f "$flag"
  if [ "$when" = before ]; then kill -9 $$; fi
  "${realHelper}" "$@" > /dev/null
  kill -9 $$
fi
exec "${realHelper}" "$@"
`,
  );
  chmodSync(join(bin, "vantle-apple"), 0o755);

  // A home whose desktop opens folders with a script that writes down what it was given, standing in
  // for the file manager.
  home = join(work, "home");
  mkdirSync(join(home, "config"), { recursive: true });
  mkdirSync(join(home, "data", "applications"), { recursive: true });
  const files = join(home, "files.sh");
  writeFileSync(files, `#!/bin/sh\nprintf '%s\\n' "$1" >> "${join(home, "opened.txt")}"\n`);
  chmodSync(files, 0o755);
  writeFileSync(
    join(home, "data", "applications", "vantle-test-files.desktop"),
    `[Desktop Entry]\nType=Application\nName=Test files\nExec=${files} %u\nMimeType=inode/directory;\nNoDisplay=true\n`,
  );
  writeFileSync(join(home, "config", "mimeapps.list"), "[Default Applications]\ninode/directory=vantle-test-files.desktop\n");

  hub = await startHub();
  [{ token }] = await seedUsers(hub.url, [ada]);
  app = await VantleApp.start({ program: join(bin, "vantle-desktop"), home, env: { VANTLE_EVENT_STORE: store, TZ: "UTC" } });
});

afterAll(async () => {
  await app?.stop();
  await hub?.close();
  rmSync(work, { recursive: true, force: true });
});

const clickButton = (text: string) =>
  app!.run(
    `[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === arguments[0] || b.getAttribute("aria-label") === arguments[0]).click();`,
    text,
  );
const seen = (what: string, script: string, ms?: number) => app!.until(what, script, ms);
/** "Sync now" once it can be pressed (it waits while a run goes). */
async function syncNow() {
  await seen("Sync now ready", `return [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Sync now" && !b.disabled)`);
  await clickButton("Sync now");
}

async function boardTasks(): Promise<{ id: string; title: string; column_id: string }[]> {
  const boards = (await api("GET", "/boards")).data as { id: string; connection_id: string; name: string }[];
  const board = boards.find((b) => b.name === "Errands");
  if (!board) return [];
  return (await api("GET", `/connections/${board.connection_id}/boards/${encodeURIComponent(board.id)}/tasks`)).data;
}
const titlesOf = (items: { title?: string; summary?: string }[]) => items.map((i) => i.title ?? i.summary).sort();

it("a list switched on becomes a board and follows it both ways; lost access shows; killed saves make nothing twice", async () => {
  await signIn(app!, hub.url, ada);
  await app!.run(`[...document.querySelector("nav[aria-label=Main]").querySelectorAll("button")].find((b) => b.textContent.trim() === "Settings").click();`);
  await seen("the settings", `return !!document.querySelector("nav[aria-label=Settings]")`);
  await app!.run(
    `[...document.querySelector("nav[aria-label=Settings]").querySelectorAll("button")].find((b) => b.textContent.trim() === "Calendar & reminders").click();`,
  );
  await seen("the list's switch", `return !!document.querySelector('[role=switch][aria-label="Sync Errands as a board"]')`);

  // Switched on: a new board named after the list, its reminders in To do.
  await app!.run(`document.querySelector('[role=switch][aria-label="Sync Errands as a board"]').click();`);
  await waitFor("the reminders as tasks", async () => ((await boardTasks()).length === 2 ? true : undefined), 30_000);
  const tasks = await boardTasks();
  expect(titlesOf(tasks)).toEqual(["Buy milk", "Post the letter"]);
  expect(new Set(tasks.map((t) => t.column_id))).toEqual(new Set(["todo"]));
  await seen("the board's name on the card", `return document.body.textContent.includes("Board “Errands”")`);

  // A rename on the board reaches the .ics; completing the task completes the reminder.
  const boards = (await api("GET", "/boards")).data as { id: string; connection_id: string; name: string }[];
  const board = boards.find((b) => b.name === "Errands")!;
  const B = `/connections/${board.connection_id}/boards/${encodeURIComponent(board.id)}`;
  const milk = tasks.find((t) => t.title === "Buy milk")!;
  await api("PATCH", `${B}/tasks/${milk.id}`, { title: "Buy oat milk" });
  await syncNow();
  await waitFor("the rename in Reminders", async () => (readList().some((t) => t.summary === "Buy oat milk") ? true : undefined));
  await api("POST", `${B}/tasks/${milk.id}/complete`);
  await syncNow();
  await waitFor("the reminder completed", async () => (readList().find((t) => t.summary === "Buy oat milk")?.status === "COMPLETED" ? true : undefined));

  // A reminder completed in Reminders shows the card done.
  const letter = readList().find((t) => t.summary === "Post the letter")!;
  helper("reminder-save", { id: letter.uid, list_id: "errands", completed: true });
  await syncNow();
  await waitFor("the card done", async () => ((await boardTasks()).find((t) => t.title === "Post the letter")?.column_id === "done" ? true : undefined));

  // Access taken away: the notice and the blocked card; given back and reconnected, it syncs again.
  access("denied");
  await app!.run(`window.dispatchEvent(new Event("focus"));`);
  await seen(
    "the lost-access notice",
    `return [...document.querySelectorAll("[role=status]")].some((n) => n.textContent.includes("Vantle has lost access to Reminders on this computer. Reminders boards are not syncing."))`,
  );
  // The board's page says it stopped, and the board switcher marks it.
  await app!.run(`[...document.querySelector("nav[aria-label=Main]").querySelectorAll("button")].find((b) => b.textContent.trim() === "Board").click();`);
  await seen(
    "the stuck board's banner",
    `return [...document.querySelectorAll("[role=alert]")].some((n) => n.textContent.startsWith("This board has stopped syncing with Reminders."))`,
  );
  await app!.run(`[...document.querySelectorAll("button[aria-haspopup=menu]")].find((b) => b.textContent.includes("Errands")).click();`);
  await seen("the switcher's mark", `return [...document.querySelectorAll("[role=menu] [title]")].some((n) => n.textContent === "Not syncing")`);
  await app!.run(`document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));`);
  access("granted");
  await clickButton("Reconnect Reminders");
  await seen("the notice gone", `return ![...document.querySelectorAll("[role=status]")].some((n) => n.textContent.includes("Vantle has lost access"))`);
  await app!.run(`[...document.querySelector("nav[aria-label=Main]").querySelectorAll("button")].find((b) => b.textContent.trim() === "Settings").click();`);
  await seen("the settings again", `return !!document.querySelector("nav[aria-label=Settings]")`);
  await app!.run(
    `[...document.querySelector("nav[aria-label=Settings]").querySelectorAll("button")].find((b) => b.textContent.trim() === "Calendar & reminders").click();`,
  );
  await seen("the card again", `return !!document.querySelector('[role=switch][aria-label="Sync Errands as a board"]')`);

  // Saves killed before and after they wrote: each new task has exactly one reminder in the end.
  for (const when of ["before", "after"] as const) {
    const title = `Killed ${when} the save`;
    await api("POST", `${B}/tasks`, { title });
    killNextSave(when);
    await syncNow();
    await waitFor(`the ${when} kill used`, async () => (existsSync(join(store, "kill-next-save")) ? undefined : true), 30_000);
    await syncNow();
    await waitFor(`one reminder for “${title}”`, async () => (readList().filter((t) => t.summary === title).length === 1 ? true : undefined), 30_000);
  }
  await syncNow();
  await new Promise((r) => setTimeout(r, 3_000));
  const list = readList();
  expect(titlesOf(list)).toEqual(["Buy oat milk", "Killed after the save", "Killed before the save", "Post the letter"]);
  expect(titlesOf(await boardTasks())).toEqual(titlesOf(list));
});

it("a refused card says where the access file is, shows its folder, and asks again", async () => {
  access("denied");
  await app!.run(`[...document.querySelector("nav[aria-label=Main]").querySelectorAll("button")].find((b) => b.textContent.trim() === "Settings").click();`);
  await seen("the settings", `return !!document.querySelector("nav[aria-label=Settings]")`);
  await app!.run(
    `[...document.querySelector("nav[aria-label=Settings]").querySelectorAll("button")].find((b) => b.textContent.trim() === "Calendar & reminders").click();`,
  );
  await app!.run(`window.dispatchEvent(new Event("focus"));`);
  const file = join(store, "access.json");
  await seen(
    "the way out with the file's place",
    `return [...document.querySelectorAll("[data-testid=access-file-way-out]")].some((n) => n.textContent.includes(${JSON.stringify(file)}))`,
  );
  expect(
    await app!.run(`return [...document.querySelectorAll("[role=group]")].find((g) => g.getAttribute("aria-label") === "Apple Reminders").textContent`),
  ).toContain("Vantle isn’t allowed to see your reminders.");

  // Its folder opens in the file manager.
  await clickButton("Show the access file");
  const opened = () => (existsSync(join(home, "opened.txt")) ? readFileSync(join(home, "opened.txt"), "utf8").trim().split("\n") : []);
  await waitFor("the folder opened", async () => (opened().length > 0 ? true : undefined));
  expect(opened().map((o) => (o.startsWith("file://") ? decodeURIComponent(new URL(o).pathname) : o))).toEqual([store]);

  // Asked again, the refusal is forgotten and nothing granted: the card offers to connect, and the
  // user's own press asks anew (granted here, so the card connects).
  await clickButton("Ask again");
  await seen(
    "the offer to connect",
    `return [...document.querySelectorAll("[role=group]")].some((g) => g.getAttribute("aria-label") === "Apple Reminders" && g.textContent.includes("Not connected"))`,
  );
  expect(JSON.parse(readFileSync(file, "utf8")).reminders).toBeUndefined();
  await app!.run(
    `[...[...document.querySelectorAll("[role=group]")].find((g) => g.getAttribute("aria-label") === "Apple Reminders").querySelectorAll("button")].find((b) => b.textContent.trim() === "Connect").click();`,
  );
  await seen(
    "the card connected",
    `return [...document.querySelectorAll("[role=group]")].some((g) => g.getAttribute("aria-label") === "Apple Reminders" && g.textContent.includes("Connected"))`,
  );
  expect(JSON.parse(readFileSync(file, "utf8")).reminders).toBe("granted");
  await seen("the lists again", `return !!document.querySelector('[role=switch][aria-label="Sync Errands as a board"]')`);
});
