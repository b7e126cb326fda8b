// The app looking after itself in a real browser against the stand-in hub: after an update the notes
// since the last seen one show in "What’s new" as the page opens, before anyone signs in (the notes
// come with the app, not the account); "Got it" closes them and moves the marker to the newest note; a
// new account is then asked "How do you work?" and its answer is stored on the hub; and Settings →
// Account ends with About, which outside the desktop app says updates come with it.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { hubApi, openPage, seedUsers, signIn, startRun, withShot } from "./harness.mjs";

const ada = { name: "Ada", email: "ada@example.com", password: "analytical-engine" };
let run;
let page;
let api;

before(async () => {
  run = await startRun();
  const [seeded] = await seedUsers(run.hub, [{ ...ada, answered: false }]);
  api = hubApi(run.hub, seeded.token);
  page = await openPage(run.browser.context, run.hub.url);
  await page.addInitScript(() => {
    // This browser last saw the notes of an earlier release.
    if (!localStorage.getItem("vantle.whatsNew")) localStorage.setItem("vantle.whatsNew", JSON.stringify({ state: { seen: "2026-11-08" }, version: 0 }));
  });
});

after(() => run?.close());

const seen = () => page.evaluate(() => JSON.parse(localStorage.getItem("vantle.whatsNew")).state.seen);

test(
  "shows what is new since the last release seen before the sign-in, then asks a new account how it works",
  withShot(
    () => page,
    "whatsnew",
    async () => {
      await page.goto(run.site.url);
      const notes = page.getByRole("dialog", { name: "What’s new" });
      await notes.waitFor();
      assert.equal(await page.getByLabel("Email").count(), 1, "the sign-in screen is under the notes");
      const text = await notes.textContent();
      assert.match(text, /Since you last opened Vantle\./);
      assert.match(text, /November 10/);
      assert.match(text, /Ctrl\+Alt\+K opens the quick panel from any app/);
      assert.doesNotMatch(text, /Holding the space bar/, "the note already seen stays out");
      await notes.getByRole("button", { name: "Got it" }).click();
      await notes.waitFor({ state: "detached" });
      assert.equal(await seen(), "2026-11-10");

      await signIn(page, ada);
      const question = page.getByRole("dialog", { name: "How do you work?" });
      await question.waitFor();
      await question.getByRole("radio", { name: /Try focus blocks/ }).click();
      await question.getByRole("button", { name: "Continue" }).click();
      await question.waitFor({ state: "detached" });
      const me = (await api("GET", "/me")).body;
      assert.equal(me.user.settings.blocks, true);

      await page.waitForTimeout(500);
      const left = await page.getByRole("dialog").allTextContents();
      assert.deepEqual(left, [], "neither dialog comes back");
    },
  ),
);

test(
  "About ends the account settings and says updates come with the desktop app",
  withShot(
    () => page,
    "about",
    async () => {
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Settings" }).click();
      await page.getByRole("navigation", { name: "Settings" }).getByRole("button", { name: "Account" }).click();
      const about = page.locator("section[aria-label=About]");
      await about.waitFor();
      assert.match(await about.textContent(), /Updates are installed by the packaged app\./);
      assert.equal(await about.getByRole("button", { name: "Check for updates" }).isDisabled(), true);
    },
  ),
);
