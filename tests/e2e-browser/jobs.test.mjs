// Jobs in a real browser against the stand-in hub: a job laid out from a built-in preset for two
// rooms, its next step started from the strip and ended, then completed and invoiced from its
// summary, with the invoice on the hub.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hubApi, openPage, seedUsers, shots, signIn, startRun, until, withShot } from "./harness.mjs";

const ada = { name: "Ada Lovelace", email: "ada@example.com", password: "analytical-1843" };
let run;
let page;
let api;

before(async () => {
  run = await startRun();
  const [seeded] = await seedUsers(run.hub, [ada]);
  api = hubApi(run.hub, seeded.token);
  page = await openPage(run.browser.context, run.hub.url);
});

after(() => run?.close());

test(
  "a job from a built-in preset for two rooms: a step timed, then completed and invoiced",
  withShot(
    () => page,
    "jobs",
    async () => {
      const native = (await api("GET", "/connections")).body.data.find((c) => c.provider === "native").id;
      assert.equal((await api("POST", `/connections/${native}/boards`, { name: "Inbox" })).status, 201);

      await signIn(page, ada, { url: run.site.url });
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Board" }).click({ timeout: 15_000 });

      // A job from the built-in preset laid out per room, through the new-board dialog.
      await page.getByRole("button", { name: "New job", exact: true }).click({ timeout: 15_000 });
      const dialog = page.getByRole("dialog", { name: "New job" });
      await dialog.getByText("Job from a preset", { exact: true }).click();
      await dialog.getByRole("radio", { name: /^Repaint rooms/ }).click();
      await dialog.getByLabel("Job name").fill("12 High St");
      await dialog.getByLabel(/^Quote \(optional\)/).fill("900");
      assert.equal(await dialog.getByLabel("Areas").inputValue(), "Kitchen\nHall");
      await page.screenshot({ path: join(shots, "jobs-new.png") });
      await dialog.getByRole("button", { name: "Create job" }).click();
      await page.getByText("Job “12 High St” is ready: 8 steps laid out.", { exact: true }).first().waitFor({ timeout: 10_000 });

      // Bill it to a client, and read the boards again.
      const board = (await api("GET", "/boards")).body.data.find((b) => b.name === "12 High St");
      assert.equal(board.job.preset_name, "Repaint rooms");
      const billing = (await api("POST", "/__test/billing/connections", { provider: "stripe", name: "Stripe" })).body.data;
      const link = await api("PUT", `/connections/${board.connection_id}/boards/${board.id}/link`, {
        billing_connection_id: billing.id,
        client_id: billing.clients[0].id,
      });
      assert.equal(link.status, 200);
      await page.getByRole("button", { name: "Refresh", exact: true }).click();

      // The strip: eight steps laid out (three per room and two once), the quote, and the next step.
      const strip = page.getByRole("region", { name: "Job summary" });
      await strip.getByText("0 of 8 steps").waitFor({ timeout: 15_000 });
      await strip.getByText(/^Quote £900\.00/).waitFor();
      await page.locator("[data-card]", { hasText: "Strip · Hall" }).first().waitFor();
      await page.screenshot({ path: join(shots, "jobs-strip.png") });

      // Start the next step from the strip, and end it.
      await strip.getByRole("button", { name: "Start next step: Check in and protect floors" }).click();
      await page
        .getByRole("button", { name: /^(End session|Stop)$/ })
        .first()
        .click({ timeout: 15_000 });
      await until(async () => (await api("GET", "/sessions?status=tracked")).body.data.length === 1, "the step's session stopped and kept in the quote");

      // The summary: complete and invoice the quote.
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Board" }).click();
      await strip.getByRole("button", { name: "Job summary" }).click();
      const summary = page.getByRole("dialog", { name: "12 High St" });
      await summary.getByText("Steps done").waitFor();
      await summary.getByText("To invoice: Quote £900.00.").waitFor();
      await page.screenshot({ path: join(shots, "jobs-summary.png") });
      await summary.getByRole("button", { name: "Mark job complete" }).click();
      const question = page.getByRole("alertdialog");
      await question.getByText("Invoice the job too?").waitFor();
      await question.getByRole("button", { name: "Complete and invoice £900.00" }).click();
      await page.getByText("The job is on the invoice.", { exact: true }).first().waitFor({ timeout: 10_000 });
      await summary.getByText(/Quote of £900\.00 invoiced/).waitFor();
      await summary.getByRole("button", { name: "Reopen job" }).waitFor();

      const invoices = (await api("GET", "/__test/billing/invoices")).body;
      const lines = (invoices.data ?? invoices).flatMap((i) => i.lines);
      assert.deepEqual(
        lines.map((l) => [l.description, l.amount]),
        [["12 High St: quote", 900]],
      );
      await page.screenshot({ path: join(shots, "jobs-invoiced.png") });
      await summary.getByRole("button", { name: "Done", exact: true }).click();
      await summary.waitFor({ state: "detached" });
    },
  ),
);

test(
  "a built-in preset duplicated, edited and saved in Settings",
  withShot(
    () => page,
    "presets",
    async () => {
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Settings" }).click();
      await page.getByRole("button", { name: "Presets", exact: true }).first().click();
      const toilet = page.locator('[data-preset="Replace a toilet"]');
      await toilet.getByRole("button", { name: "Duplicate" }).click();
      const editor = page.getByRole("dialog", { name: "Edit preset" });
      await editor.getByLabel("Name").waitFor();
      assert.equal(await editor.getByLabel("Name").inputValue(), "Replace a toilet (copy)");
      await editor.getByLabel("Minutes for step 3").fill("75");
      // Enter after a named step adds the next one.
      await editor.getByLabel("Step 4", { exact: true }).press("Enter");
      await editor.getByLabel("Step 5", { exact: true }).fill("Take the old one away");
      await editor.getByLabel("Minutes for step 5").fill("20");
      await page.screenshot({ path: join(shots, "presets-editor.png") });
      await editor.getByRole("button", { name: "Save preset" }).click();
      await page.getByText("Preset “Replace a toilet (copy)” saved.", { exact: true }).first().waitFor({ timeout: 10_000 });
      const saved = (await api("GET", "/presets")).body.data.find((p) => p.name === "Replace a toilet (copy)");
      assert.deepEqual(
        saved.steps.map((s) => [s.title, s.allotted_minutes]),
        [
          ["Isolate and drain", 15],
          ["Remove the old toilet", 30],
          ["Fit the new toilet", 75],
          ["Test and clean up", 15],
          ["Take the old one away", 20],
        ],
      );
      await page.locator('[data-preset="Replace a toilet (copy)"]').waitFor();
      await page.screenshot({ path: join(shots, "presets-list.png") });

      // The preset the job came from shows it over time.
      await page.locator('[data-preset="Repaint rooms"]').getByRole("button", { name: "Over time" }).click();
      const history = page.getByRole("dialog", { name: "Repaint rooms over time" });
      await history.getByText("12 High St", { exact: true }).waitFor();
      await history.getByRole("img", { name: "Hours worked per job against the allowance" }).waitFor();
      await page.screenshot({ path: join(shots, "presets-history.png") });
      await page.keyboard.press("Escape");
      await history.waitFor({ state: "detached" });

      // A bundle whose second step is dragged above the first.
      await page.getByRole("button", { name: "New bundle", exact: true }).click();
      const bundle = page.getByRole("dialog", { name: "New bundle" });
      await bundle.getByLabel("Name").fill("Tiling");
      await bundle.getByLabel("Step 1", { exact: true }).fill("Prep");
      await bundle.getByLabel("Step 1", { exact: true }).press("Enter");
      await bundle.getByLabel("Step 2", { exact: true }).fill("Grout");
      const from = await bundle.getByRole("button", { name: "Reorder step 2" }).boundingBox();
      const to = await bundle.getByRole("button", { name: "Reorder step 1" }).boundingBox();
      await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
      await page.mouse.down();
      for (let i = 1; i <= 10; i++) await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2 + ((to.y - from.y - 6) * i) / 10);
      await page.mouse.up();
      await until(async () => (await bundle.getByLabel("Step 1", { exact: true }).inputValue()) === "Grout", "the dragged step on top");
      await page.screenshot({ path: join(shots, "bundle-editor.png") });
      await bundle.getByRole("button", { name: "Create bundle" }).click();
      await page.getByText("Bundle “Tiling” saved.", { exact: true }).first().waitFor({ timeout: 10_000 });
      const tiling = (await api("GET", "/bundles")).body.data.find((b) => b.name === "Tiling");
      assert.deepEqual(
        tiling.steps.map((s) => s.title),
        ["Grout", "Prep"],
      );
    },
  ),
);

test(
  "a quote says why it is refused and sends nothing; any price of 0 or more is taken",
  withShot(
    () => page,
    "quotes",
    async () => {
      // Every write the page sends from here on, by method and path, and the quotes they carry.
      const writes = [];
      const quotes = [];
      const record = (request) => {
        const path = new URL(request.url()).pathname;
        if (request.method() === "GET" || !path.startsWith("/api/")) return;
        writes.push(`${request.method()} ${path}`);
        const body = request.postDataJSON();
        if (body && "quote" in body) quotes.push(body.quote);
      };
      page.on("request", record);
      const refused = "A price, or empty for none.";
      const nav = (name) => page.getByRole("navigation", { name: "Main" }).getByRole("button", { name, exact: true }).click();
      const allBoards = async () => (await api("GET", "/boards")).body.data;

      // The New job dialog.
      await nav("Board");
      // The Settings screen and its presets' own "New job" buttons go as the Board screen comes.
      await page.locator("[data-preset]").first().waitFor({ state: "hidden", timeout: 15_000 });
      await page.getByRole("button", { name: "New job", exact: true }).click({ timeout: 15_000 });
      const dialog = page.getByRole("dialog", { name: "New job" });
      await dialog
        .getByRole("radio", { name: "Job", exact: true })
        .or(dialog.getByRole("button", { name: "Job", exact: true }))
        .first()
        .click();
      await dialog.getByLabel("Job name").fill("Quoted fence");
      const quote = dialog.getByLabel(/^Quote \(optional\)/);
      await quote.fill("-1");
      writes.length = 0;
      await dialog.getByRole("button", { name: "Create job" }).click();
      await dialog.getByText(refused, { exact: true }).waitFor();
      await page.screenshot({ path: join(shots, "quotes-new-job.png") });
      assert.deepEqual(writes, []);
      assert.equal(
        (await allBoards()).some((b) => b.name === "Quoted fence"),
        false,
      );
      await quote.fill("1.234");
      await dialog.getByRole("button", { name: "Create job" }).click();
      await dialog.waitFor({ state: "detached", timeout: 15_000 });
      // The page sends the price as typed; the hub keeps money to the penny.
      const fence = await until(async () => (await allBoards()).find((b) => b.name === "Quoted fence" && b.job), "the job on the hub");
      assert.deepEqual(quotes, [1.234]);
      assert.equal(fence.job.quote, 1.23);

      // "Make this a job" on a board that is not one yet.
      const native = (await api("GET", "/connections")).body.data.find((c) => c.provider === "native").id;
      const shed = (await api("POST", `/connections/${native}/boards`, { name: "Garden shed" })).body.data;
      // The switcher lists a board made on the hub once the live link tells of it.
      await page
        .getByRole("button", { name: /^native / })
        .first()
        .click({ timeout: 15_000 });
      await page.getByRole("menuitemcheckbox", { name: "Garden shed" }).click({ timeout: 15_000 });
      await page
        .getByRole("button", { name: /^native Garden shed/ })
        .first()
        .waitFor({ timeout: 15_000 });
      await page.getByRole("button", { name: "Board menu" }).click();
      await page
        .getByRole("menuitem", { name: "Make this a job…" })
        .or(page.getByRole("button", { name: "Make this a job…" }))
        .first()
        .click();
      const make = page.getByRole("dialog", { name: "Make this a job" });
      const makeQuote = make.getByLabel("Quote (optional)");
      await makeQuote.fill("-1");
      writes.length = 0;
      await make.getByRole("button", { name: "Make it a job" }).click();
      await make.getByText(refused, { exact: true }).waitFor();
      assert.deepEqual(writes, []);
      await page.screenshot({ path: join(shots, "quotes-make-job.png") });
      await makeQuote.fill("0");
      await make.getByRole("button", { name: "Make it a job" }).click();
      await make.waitFor({ state: "detached", timeout: 15_000 });
      const shedJob = await until(async () => (await allBoards()).find((b) => b.id === shed.id && b.job), "the shed made a job");
      assert.equal(shedJob.job.quote, 0);
      await page.keyboard.press("Escape");

      // A preset's usual quote.
      await nav("Settings");
      await page.getByRole("button", { name: "Presets", exact: true }).first().click();
      await page.getByRole("button", { name: "New preset", exact: true }).click();
      const editor = page.getByRole("dialog", { name: "New preset" });
      await editor.getByLabel("Name").fill("Fence panel");
      await editor.getByLabel("Step 1", { exact: true }).fill("Dig the posts");
      const usual = editor.getByLabel("Usual quote (optional)");
      await usual.fill("-1");
      writes.length = 0;
      await editor.getByRole("button", { name: "Save preset" }).click();
      // Said once, under the field.
      await editor.getByText(refused, { exact: true }).waitFor();
      assert.deepEqual(writes, []);
      await page.screenshot({ path: join(shots, "quotes-preset.png") });
      await usual.fill("1.234");
      await editor.getByRole("button", { name: "Save preset" }).click();
      await page.getByText("Preset “Fence panel” saved.", { exact: true }).first().waitFor({ timeout: 10_000 });
      const saved = (await api("GET", "/presets")).body.data.find((p) => p.name === "Fence panel");
      assert.deepEqual(quotes, [1.234, 0, 1.234]);
      assert.equal(saved.quote, 1.23);
      page.off("request", record);
    },
  ),
);
