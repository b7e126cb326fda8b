// The Ledger in a real browser against the stand-in hub: bill two sessions of which the invoicing
// service refuses one, retry it; take a session out of billing and Undo; convert this week's
// time-only entries to money and Undo the conversion.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hubApi, openPage, seedUsers, shots, signIn, startRun, todaySpan, withShot } from "./harness.mjs";

const ada = { name: "Ada Lovelace", email: "ada@example.com", password: "analytical-1843" };
let run;
let page;
let api;
const ids = {};

before(async () => {
  run = await startRun();
  const [seeded] = await seedUsers(run.hub, [ada]);
  api = hubApi(run.hub, seeded.token);
  const native = (await api("GET", "/connections")).body.data.find((c) => c.provider === "native").id;
  const billing = (await api("POST", "/__test/billing/connections", { provider: "stripe", name: "Stripe" })).body.data;
  const acme = (await api("POST", `/connections/${native}/boards`, { name: "Acme site" })).body.data.id;
  const own = (await api("POST", `/connections/${native}/boards`, { name: "Own time" })).body.data.id;
  assert.equal(
    (await api("PUT", `/connections/${native}/boards/${acme}/link`, { billing_connection_id: billing.id, client_id: billing.clients[0].id })).status,
    200,
  );
  const now = Date.now();
  const hour = 3_600_000;
  const onAcme = (title, hoursAgo) => ({
    connection_id: native,
    board_id: acme,
    board_name: "Acme site",
    task_id: title,
    task_title: title,
    status: "unbilled",
    started_at: now - hoursAgo * hour,
    ended_at: now - hoursAgo * hour + 45 * 60_000,
  });
  const onOwn = (title, minutesAgo) => ({
    connection_id: native,
    board_id: own,
    board_name: "Own time",
    task_id: title,
    task_title: title,
    ...todaySpan(now, minutesAgo, 20),
  });
  const made = await api("POST", "/__test/sessions", {
    sessions: [onAcme("Homepage", 50), onAcme("Checkout", 49), onAcme("Logo", 48), onOwn("Reading", 90), onOwn("Notes", 60)],
  });
  assert.equal(made.status, 201);
  [ids.homepage, ids.checkout, ids.logo, ids.reading, ids.notes] = made.body.data.ids;
  // The invoicing service refuses "Checkout" once.
  assert.equal((await api("POST", "/__test/billing/faults", { session_id: ids.checkout, message: "The card was declined." })).status, 204);

  page = await openPage(run.browser.context, run.hub.url);
});

after(() => run?.close());

const toast = (text) => page.getByText(text, { exact: true }).first().waitFor({ timeout: 10_000 });
const row = (id) => page.getByTestId(`row-${id}`);

test(
  "bill two with one refused and retry it; take one out of billing and Undo; convert a week and Undo",
  withShot(
    () => page,
    "ledger",
    async () => {
      await signIn(page, ada, { url: run.site.url });
      await page.getByRole("button", { name: "Ledger" }).first().click({ timeout: 15_000 });

      // Billing: one client group with three sessions of 45 minutes at the default rate.
      await row(ids.homepage).waitFor({ timeout: 15_000 });
      await page.getByText("£135.00 unbilled").waitFor();
      await page.screenshot({ path: join(shots, "ledger-billing.png") });

      // Take "Logo" out of billing, then Undo.
      await row(ids.logo).getByRole("button", { name: "Don’t bill this" }).click();
      await toast("“Logo” is now time only. It won’t be billed.");
      await row(ids.logo).waitFor({ state: "detached" });
      await page.getByRole("button", { name: "Undo" }).click();
      await row(ids.logo).waitFor();

      // Bill two: the service refuses one; it stays selected and listed with its error.
      await row(ids.homepage).getByRole("checkbox").check();
      await row(ids.checkout).getByRole("checkbox").check();
      await page.getByText("2 selected · £90.00").waitFor();
      await page.getByRole("button", { name: "Bill selected" }).click();
      await toast("1 session billed.");
      await toast("1 session failed — see details below.");
      await page.getByText("Some sessions couldn’t be billed").waitFor();
      await page.getByText("Checkout — The card was declined.").waitFor();
      assert.equal(await row(ids.checkout).getByRole("checkbox").isChecked(), true);
      await page.getByText("1 selected · £45.00").waitFor();
      await page.screenshot({ path: join(shots, "ledger-billing-failed.png") });

      // The selection's bar rests under the Unbilled list's last row and covers no row, the billed ones
      // just below included: in a short window, scrolled to where the list ends.
      await page.setViewportSize({ width: 1100, height: 560 });
      await page.getByRole("region", { name: "Billed" }).getByText("Homepage").waitFor();
      const covered = await page.evaluate(() => {
        const list = document.querySelector("section[aria-label=Unbilled]");
        const scroller = list.closest(".scroll");
        scroller.scrollTop += list.getBoundingClientRect().bottom - (scroller.getBoundingClientRect().bottom - 80);
        const bar = document.querySelector("[role=region][aria-label=Selection]").getBoundingClientRect();
        const rows = [...document.querySelectorAll("[data-testid^=row-], section[aria-label=Billed] .divide-y > *")];
        return rows
          .filter((row) => {
            const r = row.getBoundingClientRect();
            return r.top < bar.bottom && bar.top < r.bottom;
          })
          .map((row) => row.textContent.slice(0, 40));
      });
      assert.deepEqual(covered, [], "rows under the selection's bar");
      await page.setViewportSize({ width: 1100, height: 720 });

      // Retry is one click: the failed one is still selected.
      await page.getByRole("button", { name: "Bill selected" }).click();
      await toast("1 session billed.");
      await row(ids.checkout).waitFor({ state: "detached" });
      const billed = page.getByRole("region", { name: "Billed" });
      await billed.getByText("Homepage").waitFor();
      await billed.getByText("Checkout").waitFor();
      assert.equal(await billed.getByText(/^Invoice #\d+$/).count(), 2);

      // Tracked: this week's two time-only entries convert to money, then come back. The header's line
      // beside "Ledger" says what each tab holds.
      const header = page.locator("header").filter({ has: page.getByRole("heading", { name: "Ledger" }) });
      await header.getByText("Time waiting to be billed").waitFor();
      await page.getByRole("radio", { name: /^Tracked/ }).click();
      await header.getByText("Time kept for the record, not billed").waitFor();
      assert.equal(await header.getByText("Time waiting to be billed").count(), 0);
      const week = page.getByRole("treeitem").filter({ hasText: "This week" }).first();
      await week.waitFor();
      await page.getByText("Reading").first().waitFor();
      await page.screenshot({ path: join(shots, "ledger-tracked.png") });
      await page.getByRole("button", { name: "Convert week" }).click();
      await page.getByRole("alertdialog").getByRole("button", { name: "Convert all" }).click();
      await page.getByText(/^2 entries in .+ converted to money\. Find them under Billing\.$/).waitFor({ timeout: 10_000 });
      await page.getByRole("button", { name: "Undo convert" }).first().waitFor();
      const unbilled = (await api("GET", "/sessions?status=unbilled")).body.data.map((s) => s.id).sort();
      assert.deepEqual(unbilled, [ids.logo, ids.reading, ids.notes].sort());
      await page.screenshot({ path: join(shots, "ledger-tracked-converted.png") });

      await page.getByRole("button", { name: "Undo convert" }).first().click();
      await page.getByText("Reading").first().waitFor();
      await page.getByRole("button", { name: "Convert week" }).waitFor();
      const tracked = (await api("GET", "/sessions?status=tracked")).body.data.map((s) => s.id).sort();
      assert.deepEqual(tracked, [ids.reading, ids.notes].sort());
    },
  ),
);
