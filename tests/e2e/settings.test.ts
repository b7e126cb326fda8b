// Settings in the real host: a browser sign-in to ClickUp goes through the desktop's default browser
// (a stand-in that writes down what it is asked to open), the user allows it on the hub's consent page,
// and the dialog closes by itself on "ClickUp connected."; "Copy" beside a key shown once puts the key
// on the system clipboard; About says that a build with no update feed does not update itself.
import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startHub } from "../e2e-browser/harness.mjs";
import { seedUsers, signIn, typeIntoScript, VantleApp, waitFor } from "./harness";

let hub: { url: string; close: () => Promise<void> };
let app: VantleApp | undefined;
let home: string;
let token: string;
const ada = { email: "ada@example.com", password: "analytical-engine", name: "Ada Lovelace" };

/** A home whose desktop sends http(s) links to a script that writes them down, standing in for the browser. */
function homeWithBrowser(): string {
  const dir = mkdtempSync(join(process.env.VANTLE_E2E_WORK ?? tmpdir(), "app-"));
  mkdirSync(join(dir, "config"), { recursive: true });
  mkdirSync(join(dir, "data", "applications"), { recursive: true });
  const script = join(dir, "browser.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> "${join(dir, "opened.txt")}"\n`);
  chmodSync(script, 0o755);
  writeFileSync(
    join(dir, "data", "applications", "vantle-test-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${script} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\nNoDisplay=true\n`,
  );
  writeFileSync(
    join(dir, "config", "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/https=vantle-test-browser.desktop\nx-scheme-handler/http=vantle-test-browser.desktop\n",
  );
  return dir;
}

beforeAll(async () => {
  hub = await startHub();
  [{ token }] = await seedUsers(hub.url, [ada]);
  home = homeWithBrowser();
  app = await VantleApp.start({ home });
});

afterAll(async () => {
  await app?.stop();
  rmSync(home, { recursive: true, force: true });
  await hub?.close();
});

const typeInto = typeIntoScript;
const clickButton = (text: string, within = "document") =>
  app!.run(`[...${within}.querySelectorAll("button")].find((b) => b.textContent.trim() === arguments[0]).click();`, text);
const seen = (what: string, script: string, ms?: number) => app!.until(what, script, ms);

it("signs in to ClickUp through the default browser, allowed on the consent page, and closes on “ClickUp connected.”", async () => {
  await signIn(app!, hub.url, ada);
  await app!.run(`[...document.querySelector("nav[aria-label=Main]").querySelectorAll("button")].find((b) => b.textContent.trim() === "Settings").click();`);
  await seen("the settings", `return !!document.querySelector("nav[aria-label=Settings]")`);
  await clickButton("Connections", `document.querySelector("nav[aria-label=Settings]")`);
  await seen("the connections", `return [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Add connection")`);
  await clickButton("Add connection");
  await seen("the providers", `return [...document.querySelectorAll("[role=dialog] button")].some((b) => b.textContent.startsWith("CClickUp"))`);
  await app!.run(`[...document.querySelectorAll("[role=dialog] button")].find((b) => b.textContent.startsWith("CClickUp")).click();`);
  await seen(
    "the sign-in button",
    `return [...document.querySelectorAll("[role=dialog] button")].some((b) => b.textContent.trim() === "Sign in with ClickUp")`,
  );
  await clickButton("Sign in with ClickUp", `document.querySelector("[role=dialog]")`);

  // The default browser was asked to open the hub's consent page; the user allows it there.
  const opened = join(home, "opened.txt");
  const url = await waitFor("the browser's call", async () => {
    const lines = existsSync(opened) ? readFileSync(opened, "utf8").trim().split("\n") : [];
    return lines.find((l) => l.startsWith(`${hub.url}/connect/consent/`));
  });
  await seen("the waiting note", `return document.querySelector("[role=dialog]")?.textContent.includes("Waiting for the browser.")`);
  expect(await (await fetch(url)).text()).toContain("Let Vantle use ClickUp?");
  const form = new FormData();
  form.set("decision", "allow");
  expect((await fetch(url, { method: "POST", body: form })).status).toBe(200);

  await seen("the toast", `return document.body.textContent.includes("ClickUp connected.")`, 20_000);
  await seen("the dialog closed", `return !document.querySelector("[role=dialog]")`);
  const connections = await fetch(`${hub.url}/api/connections`, { headers: { accept: "application/json", authorization: `Bearer ${token}` } }).then((r) =>
    r.json(),
  );
  expect(connections.data.map((c: { provider: string }) => c.provider)).toContain("clickup");
  await seen("its lists counted", `return document.body.textContent.includes("3 lists")`);
});

/** Clicks an element through WebDriver (a real, trusted click), found by a CSS selector. */
async function trustedClick(selector: string): Promise<void> {
  const { driver, session } = app as unknown as { driver: { request: <T>(m: string, p: string, b?: unknown) => Promise<T> }; session: string };
  const found = await driver.request<Record<string, string>>("POST", `/session/${session}/element`, { using: "css selector", value: selector });
  await driver.request("POST", `/session/${session}/element/${Object.values(found)[0]}/click`, {});
}

/** The text on the X display's clipboard, read by another program. */
const systemClipboard = () =>
  execFileSync("python3", ["-c", "import tkinter; r = tkinter.Tk(); r.withdraw(); print(r.clipboard_get(), end='')"], { encoding: "utf8" });

it("“Copy” beside a new personal key puts it on the system clipboard", async () => {
  await clickButton("Integrations", `document.querySelector("nav[aria-label=Settings]")`);
  await seen("the personal key form", `return !!document.querySelector('input[placeholder="Name, e.g. Claude Code on my laptop"]')`);
  await app!.run(`${typeInto}
    typeInto('input[placeholder="Name, e.g. Claude Code on my laptop"]', "Script on this PC");`);
  await seen("Make key enabled", `return [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Make key" && !b.disabled)`);
  await clickButton("Make key");
  await seen("the key shown once", `return !!document.querySelector("[role=status] code")`);
  const key = (await app!.run(`return document.querySelector("[role=status] code").textContent`)) as string;
  expect(key).toMatch(/^vt_/);
  await trustedClick("[role=status] button");
  await seen("Copied", `return document.querySelector("[role=status] button").textContent.trim() === "Copied"`);
  await waitFor("the key on the clipboard", async () => (systemClipboard() === key ? true : undefined), 10_000);
});

it("About says what this build does about updates: built with no update feed, it does not update itself", async () => {
  await clickButton("Account", `document.querySelector("nav[aria-label=Settings]")`);
  const about = `document.querySelector("section[aria-label=About]")`;
  await seen("the About section", `return !!${about}?.querySelector("[role=status]")`);
  // The page is told by the host, so nothing is asked of an update feed this build does not have.
  expect(await app!.run(`return window.__VANTLE__.settings.updates`)).toBe("no");
  expect(await app!.run(`return ${about}.querySelector("[role=status]").textContent`)).toBe(
    "This build of Vantle has no update feed, so it does not update itself: install a newer build to update it.",
  );
  expect(await app!.run(`return ${about}.querySelector("[role=status]").className.includes("text-danger")`)).toBe(false);
  expect(await app!.run(`return [...${about}.querySelectorAll("button")].find((b) => b.textContent.trim() === "Check for updates").disabled`)).toBe(true);
});
