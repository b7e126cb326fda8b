// Notes in the real desktop shell: the page asks the host, the host runs the helper's notes entry on
// a notes folder of the test's own. "From a note" makes a task with the note's Markdown, "Import from
// Notes" appends a note to a description, a link out of the notes folder is never listed, a note
// nested thousands deep imports whole, a note larger than the host takes is refused with its reason,
// and a notes access denied in access.json shows where to allow it.
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, truncateSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startHub } from "../e2e-browser/harness.mjs";
import { hubCall, seedUsers, signIn, VantleApp, waitFor } from "./harness";

let hub: { url: string; close: () => Promise<void> };
let app: VantleApp | undefined;
let store: string;
let token: string;
let B: string;
let taskId: string;

const ada = { email: "ada@example.com", password: "analytical-engine", name: "Ada Lovelace" };
const api = async (method: string, path: string, body?: unknown) => (await hubCall(hub.url, token, method, `/api${path}`, body)).body;

const seen = (what: string, script: string, ms?: number) => app!.until(what, script, ms);
const search = (text: string) =>
  app!.run(
    `const input = document.querySelector('input[aria-label="Search note titles"]');
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, arguments[0]);
     input.dispatchEvent(new Event("input", { bubbles: true }));`,
    text,
  );
// Escape pressed once on the keyboard closes the picker and nothing under it: the tray stays open for
// the next import. (Two Escapes are two presses: the second one closes the tray.)
const closePicker = async () => {
  await app!.actions([
    {
      type: "key",
      id: "keyboard",
      actions: [
        { type: "keyDown", value: "\uE00C" },
        { type: "keyUp", value: "\uE00C" },
      ],
    },
  ]);
  await seen("the picker closed", `return !document.querySelector('input[aria-label="Search note titles"]')`);
  expect(await app!.run(`return !!document.querySelector('aside[role="complementary"]')`)).toBe(true);
};
const click = (selector: string, text: string) =>
  app!.run(
    `const hit = [...document.querySelectorAll(arguments[0])].find((b) => b.textContent.trim().startsWith(arguments[1])); if (!hit) return false; hit.click(); return true;`,
    selector,
    text,
  );

beforeAll(async () => {
  store = mkdtempSync(join(process.env.VANTLE_E2E_WORK ?? tmpdir(), "event-store-"));
  writeFileSync(join(store, "access.json"), JSON.stringify({ reminders: "granted", calendar: "granted" }));
  mkdirSync(join(store, "notes", "Work"), { recursive: true });
  mkdirSync(join(store, "notes", "Recently Deleted"), { recursive: true });
  writeFileSync(
    join(store, "notes", "Work", "Launch plan.html"),
    "<div><h1>Launch plan</h1></div><div>Book the <b>venue</b></div><div><br></div><ul><li>posters</li></ul>",
  );
  writeFileSync(join(store, "notes", "Work", "Call notes.html"), "<div><b>Call notes</b></div><div>Sam wants <i>blue</i>.</div>");
  writeFileSync(join(store, "notes", "Recently Deleted", "Old.html"), "<div>old</div>");
  // A link that leads out of the notes folder is no note.
  writeFileSync(join(store, "outside.html"), "<div>not a note</div>");
  symlinkSync(join(store, "outside.html"), join(store, "notes", "Work", "Escape.html"));

  hub = await startHub();
  [{ token }] = await seedUsers(hub.url, [ada]);
  const connection = (await api("GET", "/connections")).data[0].id;
  const board = (await api("POST", `/connections/${connection}/boards`, { name: "Launch" })).data;
  B = `/connections/${connection}/boards/${encodeURIComponent(board.id)}`;
  taskId = (await api("POST", `${B}/tasks`, { title: "Prepare the call", column_id: "todo", description: "Agenda" })).data.id;
  app = await VantleApp.start({ env: { VANTLE_EVENT_STORE: store } });
});

afterAll(async () => {
  await app?.stop();
  await hub?.close();
  rmSync(store, { recursive: true, force: true });
});

it("makes a task from a note, imports a note into a description, and shows a refusal", async () => {
  await signIn(app!, hub.url, ada);
  // The first-run question, when this build asks it, is answered with its default.
  await waitFor("the first-run question answered", async () =>
    (await click('[role="dialog"] button', "Continue")) || (await app!.run(`return !document.querySelector('[role="dialog"]')`)) ? true : undefined,
  );
  await app!.run(`[...document.querySelector("nav[aria-label=Main]").querySelectorAll("button")].find((b) => b.textContent.trim() === "Board").click();`);
  await seen("the card", `return !!document.querySelector('[data-card="${taskId}"]')`);

  // "From a note": the panel's button, the picker's row, the new task with the note's Markdown.
  await click("button", "New task");
  await seen("From a note", `return !!document.querySelector('button[title="Make a task from a note in Apple Notes"]')`);
  // Beside "From a note" the panel's key hints stand on one line, all three of them.
  const hints = await app!.run(`
    const line = document.querySelector('[data-testid="new-task-hints"]');
    return { height: line.getBoundingClientRect().height, tops: [...line.children].map((hint) => hint.getBoundingClientRect().top - line.getBoundingClientRect().top) };`);
  expect(hints).toEqual({ height: 16, tops: [0, 0, 0] });
  await app!.run(`document.querySelector('button[title="Make a task from a note in Apple Notes"]').click();`);
  await seen("the notes listed", `return document.querySelectorAll('[role="listbox"] [role="option"]').length === 2`);
  const listed = await app!.run(`return [...document.querySelectorAll('[role="listbox"] [role="option"]')].map((o) => o.textContent).join("|")`);
  expect(listed).not.toContain("Old");
  expect(listed).not.toContain("Escape");
  await click('[role="option"] button', "Launch plan");
  const made = await waitFor("the task from the note", async () =>
    (await api("GET", `${B}/tasks`)).data.find((t: { title: string }) => t.title === "Launch plan"),
  );
  expect(made.description).toBe("Book the **venue**\n\n- posters");
  await seen("the toast", `return document.body.textContent.includes("Added “Launch plan” from Notes.")`);

  // "Import from Notes" in the tray appends under the description there.
  await app!.run(`document.querySelector('[data-card="${taskId}"]').click();`);
  await seen("the tray's import", `return [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Import from Notes")`);
  await click("button", "Import from Notes");
  await seen("the dialog's words", `return document.body.textContent.includes("The note is added under the description that is already there.")`);
  await seen("the notes listed", `return document.querySelectorAll('[role="listbox"] [role="option"]').length === 2`);
  await click('[role="option"] button', "Call notes");
  await waitFor("the appended description", async () =>
    (await api("GET", `${B}/tasks/${taskId}`)).data.description === "Agenda\n\n**Call notes**  \nSam wants *blue*." ? true : undefined,
  );
  await seen("the toast", `return document.body.textContent.includes("Imported “Call notes”.")`);

  // A note deleted between the list and the pick: the picker says so and reads the list again.
  writeFileSync(join(store, "notes", "Work", "Gone soon.html"), "<div>soon</div>");
  await click("button", "Import from Notes");
  await seen("the search field", `return !!document.querySelector('input[aria-label="Search note titles"]')`);
  await app!.run(`
    const input = document.querySelector('input[aria-label="Search note titles"]');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, "soon");
    input.dispatchEvent(new Event("input", { bubbles: true }));`);
  await seen("the new note listed", `return [...document.querySelectorAll('[role="option"]')].some((o) => o.textContent.includes("Gone soon"))`);
  rmSync(join(store, "notes", "Work", "Gone soon.html"));
  await click('[role="option"] button', "Gone soon");
  await seen("the lost note's words", `return document.body.textContent.includes("That note is gone")`);
  await seen("the list read again", `return document.body.textContent.includes("No notes with that in the title.")`);
  await closePicker();

  // A note nested 5,000 deep imports whole.
  writeFileSync(join(store, "notes", "Work", "Deep note.html"), `${"<div>".repeat(5000)}Deep <b>words</b>${"</div>".repeat(5000)}<ul><li>item</li></ul>`);
  await click("button", "Import from Notes");
  await seen("the search field", `return !!document.querySelector('input[aria-label="Search note titles"]')`);
  await search("deep");
  await seen("the deep note listed", `return [...document.querySelectorAll('[role="option"]')].some((o) => o.textContent.includes("Deep note"))`);
  await click('[role="option"] button', "Deep note");
  await waitFor("the deep note's words appended", async () =>
    (await api("GET", `${B}/tasks/${taskId}`)).data.description.endsWith("Sam wants *blue*.\n\nDeep words\n\n- item") ? true : undefined,
  );
  await seen("the toast", `return document.body.textContent.includes("Imported “Deep note”.")`);

  // A note larger than the host takes in one answer: the helper refuses it at once and says why.
  const big = join(store, "notes", "Work", "Big scan.html");
  writeFileSync(big, "<div>");
  truncateSync(big, 64 * 1024 * 1024 + 1);
  await click("button", "Import from Notes");
  await seen("the search field", `return !!document.querySelector('input[aria-label="Search note titles"]')`);
  await search("scan");
  await seen("the big note listed", `return [...document.querySelectorAll('[role="option"]')].some((o) => o.textContent.includes("Big scan"))`);
  await click('[role="option"] button', "Big scan");
  await seen("the size refusal", `return document.body.textContent.includes("Notes: “Big scan” is larger than 64 MB, so it was not read.")`);
  rmSync(big);
  await closePicker();

  // Notes denied: the picker says where to allow it.
  writeFileSync(join(store, "access.json"), JSON.stringify({ reminders: "granted", calendar: "granted", notes: "denied" }));
  await click("button", "Import from Notes");
  // A search not read before asks Notes again (the list read a moment ago is still fresh).
  await seen("the search field", `return !!document.querySelector('input[aria-label="Search note titles"]')`);
  await app!.run(`
    const input = document.querySelector('input[aria-label="Search note titles"]');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, "plan");
    input.dispatchEvent(new Event("input", { bubbles: true }));`);
  await seen("the refusal", `return document.body.textContent.includes("Vantle isn’t allowed to read Notes yet")`);
  expect(
    await app!.run(
      `return document.body.textContent.includes("Switch it on in System Settings → Privacy & Security → Automation → Vantle → Notes, then try again.")`,
    ),
  ).toBe(true);
});
