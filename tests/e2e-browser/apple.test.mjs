// The Apple calls in a plain browser (no desktop shell): the status answers unavailable and every
// other call is refused with the page's own words, in a real Chromium.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { build } from "esbuild";
import { launchBrowser, repo, serveFolder } from "./harness.mjs";

let site;
let browser;
let page;

before(async () => {
  site = await serveFolder(join(repo, "ui/dist"));
  browser = await launchBrowser();
  page = await browser.context.newPage();
  await page.goto(site.url);
  const bundled = await build({
    entryPoints: [join(repo, "ui/apple/bridge.ts")],
    bundle: true,
    format: "iife",
    globalName: "__apple",
    target: "es2022",
    write: false,
    logLevel: "silent",
  });
  await page.addScriptTag({ content: bundled.outputFiles[0].text });
});

after(async () => {
  await browser?.close();
  await site?.close();
});

test("the status says unavailable and every wrapper rejects with the page's text", async () => {
  const answers = await page.evaluate(async () => {
    const a = globalThis.__apple;
    const status = await a.appleStatus();
    const calls = {
      calendars: () => a.appleCalendars(),
      events: () => a.appleEvents(0, 1),
      create: () => a.createAppleEvent({ title: "x" }),
      reminders: () => a.appleReminders("L1"),
      access: () => a.requestAppleAccess("calendar"),
      notes: () => a.appleNotes(),
    };
    const refused = {};
    for (const [name, call] of Object.entries(calls)) {
      refused[name] = await call().then(
        () => "resolved",
        (e) => [e.name, e.code, e.message],
      );
    }
    return { status, refused, platform: navigator.platform };
  });
  // The text names the machine, so off a Mac it says the desktop app instead.
  const needsApp = /^Mac/.test(answers.platform) ? "This needs the Vantle app on a Mac." : "This needs the Vantle desktop app.";
  assert.deepEqual(answers.status, { available: false, reminders: "undetermined", calendar: "undetermined" });
  for (const [name, refused] of Object.entries(answers.refused)) {
    assert.deepEqual(refused, ["AppleError", "unavailable", needsApp], name);
  }
});
