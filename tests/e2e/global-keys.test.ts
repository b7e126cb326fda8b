// The quick panel's global keys in the real host under Xvfb: keys another X client already holds give
// "Another app is using these keys"; a combination recorded in Settings → Keyboard moves the grab, and
// the keys pressed through XTest (xdotool) open and close the quick panel from outside the app; while
// the row records, the keys do nothing; "Reset" brings the default back, grabbed again; keys held down
// toggle the panel once, however long the keyboard repeats them.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startHub } from "../e2e-browser/harness.mjs";
import { seedUsers, signIn, VantleApp, waitFor, windowNamed } from "./harness";

let hub: { url: string; close: () => Promise<void> };
let app: VantleApp | undefined;
let holder: ChildProcess | undefined;

/** Another X client holding Ctrl+Alt+K on the root window (with Caps Lock and Num Lock variants). */
function holdKeys(): Promise<ChildProcess> {
  const script = `
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]; x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XStringToKeysym.restype = ctypes.c_ulong
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]; x.XKeysymToKeycode.restype = ctypes.c_ubyte
x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(d)
code = x.XKeysymToKeycode(d, x.XStringToKeysym(b"k"))
for extra in (0, 2, 16, 18):
    x.XGrabKey(d, code, 4 | 8 | extra, root, 1, 1, 1)
x.XSync(d, 0)
print("ready", flush=True)
sys.stdin.read()
`;
  const child = spawn("python3", ["-c", script], { stdio: ["pipe", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    child.stdout!.on("data", (chunk: Buffer) => {
      if (chunk.toString().includes("ready")) resolve(child);
    });
    child.once("exit", (code) => reject(new Error(`the key holder ended (${code})`)));
  });
}

const quickShown = () => windowNamed("^Vantle quick entry$") !== "";
const press = (keys: string) => execFileSync("xdotool", ["key", keys]);
const row = `document.querySelector('[data-shortcut="quickPanel"]')`;
const rowText = () => app!.run(`return ${row}?.textContent ?? ""`) as Promise<string>;
const rowButton = (name: string) =>
  app!.run(
    `const b = [...${row}.querySelectorAll("button")].find((x) => (x.getAttribute("aria-label") ?? x.textContent.trim()) === arguments[0]);
     if (!b || b.disabled) return false; b.click(); return true;`,
    name,
  );
const seen = (what: string, script: string, ms?: number) => app!.until(what, script, ms);
const rowSays = (text: string) => waitFor(`the row saying ${text}`, async () => ((await rowText()).includes(text) ? true : undefined));

beforeAll(async () => {
  holder = await holdKeys();
  hub = await startHub();
  const [ada] = await seedUsers(hub.url, [{ email: "ada@example.com", password: "analytical-engine", name: "Ada Lovelace" }]);
  app = await VantleApp.start({ env: { VANTLE_HUB_URL: hub.url } });
  await signIn(app, hub.url, ada, { startsOnHub: true });
  await app.run(`[...document.querySelector("nav[aria-label=Main]").querySelectorAll("button")].find((b) => b.textContent.trim() === "Settings").click();`);
  await seen("the settings", `return !!document.querySelector("nav[aria-label=Settings]")`);
  await app.run(`[...document.querySelector("nav[aria-label=Settings]").querySelectorAll("button")].find((b) => b.textContent.trim() === "Keyboard").click();`);
  await seen("the quick panel's row", `return !!${row}`);
});

afterAll(async () => {
  holder?.kill();
  await app?.stop();
  await hub?.close();
});

it("says so when another app holds the keys", async () => {
  await rowSays("Another app is using these keys");
  press("ctrl+alt+k");
  await new Promise((r) => setTimeout(r, 500));
  expect(quickShown()).toBe(false);
});

it("moves the grab to a newly recorded combination, whose keys open and close the panel from outside", async () => {
  expect(await rowButton("Change")).toBe(true);
  await rowSays("Press the new keys. Esc cancels, Backspace clears.");
  await app!.run(
    `window.dispatchEvent(new KeyboardEvent("keydown", { key: "j", code: "KeyJ", ctrlKey: true, altKey: true, bubbles: true, cancelable: true }));`,
  );
  await rowSays("Active: works from any app");
  expect(await rowText()).toContain("Ctrl+Alt+J");
  press("ctrl+alt+j");
  await waitFor("the quick panel shown", async () => (quickShown() ? true : undefined), 10_000);
  press("ctrl+alt+j");
  await waitFor("the quick panel hidden", async () => (quickShown() ? undefined : true), 10_000);
});

it("does nothing for the keys while the row records", async () => {
  expect(await rowButton("Change")).toBe(true);
  await rowSays("Press the new keys. Esc cancels, Backspace clears.");
  press("ctrl+alt+j");
  await new Promise((r) => setTimeout(r, 800));
  expect(quickShown()).toBe(false);
  // Still recording or recorded the same keys again: either way the panel stayed shut.
  if (await rowButton("Cancel")) await rowSays("Active: works from any app");
});

it("Reset brings the default back, grabbed once the other app lets go, and the old keys go quiet", async () => {
  holder?.kill();
  holder = undefined;
  await new Promise((r) => setTimeout(r, 300));
  expect(await rowButton("Reset Quick panel: the same box, from any app")).toBe(true);
  await rowSays("Active: works from any app");
  expect(await rowText()).toContain("Ctrl+Alt+K");
  press("ctrl+alt+j");
  await new Promise((r) => setTimeout(r, 800));
  expect(quickShown()).toBe(false);
  press("ctrl+alt+k");
  await waitFor("the quick panel shown", async () => (quickShown() ? true : undefined), 10_000);
  press("ctrl+alt+k");
  await waitFor("the quick panel hidden", async () => (quickShown() ? undefined : true), 10_000);
});

it("toggles the panel once for keys held down past the keyboard's repeat delay", async () => {
  // Every showing of the panel is told to the main window; the keyboard repeats a held key's press.
  await app!.runAsync(`window.__quickShows = 0; await window.__VANTLE__.listen("quick-shown", () => { window.__quickShows++; });`);
  execFileSync("xdotool", ["keydown", "ctrl+alt+k"]);
  await new Promise((r) => setTimeout(r, 1500));
  execFileSync("xdotool", ["keyup", "ctrl+alt+k"]);
  await waitFor("the quick panel shown", async () => (quickShown() ? true : undefined), 10_000);
  // A press after the hold hides it; once it has, every press of the hold has been handled.
  press("ctrl+alt+k");
  await waitFor("the quick panel hidden", async () => (quickShown() ? undefined : true), 10_000);
  expect(await app!.run("return window.__quickShows")).toBe(1);
});
