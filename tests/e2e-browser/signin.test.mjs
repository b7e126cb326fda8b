// A person registers on the stand-in hub, confirms the e-mail with the mailed code, signs out, signs
// in again and lands in the main layout — in a real browser against the built page. The hub is
// started as `make run` starts it, with its demo account, which signs in to a week of work.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hubApi, openPage, shots, signIn, startRun, withShot } from "./harness.mjs";

const ada = { email: "ada@example.com", password: "analytical-engine" };
const demo = { email: "demo@vantle.test", password: "a-week-of-work" };
let run;
let page;

before(async () => {
  // The demo account as `make run` makes it on the hub's first start (test hubs leave it out unless asked).
  run = await startRun({ hubEnv: { DEVHUB_REQUIRE_VERIFIED: "1", DEVHUB_NO_DEMO: "0", DEVHUB_DEMO_EMAIL: demo.email, DEVHUB_DEMO_PASSWORD: demo.password } });
  // The page's hub: the record the sign-in store reads at start.
  page = await openPage(run.browser.context, run.hub.url);
});

after(() => run?.close());

async function mailedCode(to, kind) {
  const answer = (await hubApi(run.hub)("GET", "/__test/mail")).body;
  const mail = answer.data.filter((m) => m.to === to && m.kind === kind).at(-1);
  assert.ok(mail, `no ${kind} mail to ${to}`);
  return mail.code;
}

test(
  "register, confirm the e-mail, time a first typed task at once, sign out, sign in and land in the layout",
  withShot(
    () => page,
    "signin",
    async () => {
      await page.goto(run.site.url);
      await page.getByRole("radio", { name: "Create account" }).click();
      await page.getByLabel("Hub URL").waitFor();
      assert.equal(await page.getByLabel("Hub URL").inputValue(), run.hub.url);

      // The checks run before anything is sent, and the first failing field takes the focus.
      await page.getByRole("button", { name: "Create account" }).click();
      await page.getByText("Enter your name.").waitFor();
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("autocomplete")), "name");

      await page.getByLabel("Name").fill("Ada Lovelace");
      await page.getByLabel("Email").fill("ada@example.com");
      await page.getByLabel("Password").fill("analytical-engine");
      await page.getByRole("button", { name: "Create account" }).click();

      await page.getByRole("heading", { name: "Confirm your email" }).waitFor();
      const code = await mailedCode("ada@example.com", "verify");
      await page.getByLabel("Digit 1 of 6").click();
      await page.keyboard.type(code);
      await page.getByRole("navigation", { name: "Main" }).waitFor({ timeout: 15_000 });
      await page.getByText("Email confirmed.").waitFor();
      // The layout names the new user once the account has loaded; a new account is asked how it works,
      // once: the default answer saves plain time tracking.
      await page.getByText("Ada Lovelace").first().waitFor();
      const firstRun = page.getByRole("dialog", { name: "How do you work?" });
      await firstRun.waitFor({ timeout: 15_000 });
      await firstRun.getByRole("button", { name: "Continue" }).click();
      await firstRun.waitFor({ state: "detached" });

      await page.screenshot({ path: join(shots, "layout-after-verify.png") });

      // "Just track my time", then a typed task: it is made on the account's own first board and timed.
      const box = page.getByPlaceholder("What are you working on?");
      await box.click();
      await box.fill("Sketch the landing page");
      const newRow = page.getByRole("option").filter({ hasText: "Start a new task “Sketch the landing page” on My tasks" });
      await newRow.waitFor({ timeout: 15_000 });
      await box.press("Enter");
      await page.getByTestId("session-title").getByText("Sketch the landing page").waitFor({ timeout: 15_000 });
      assert.equal(await page.getByText("Add a board first", { exact: false }).count(), 0);
      const login = (await hubApi(run.hub)("POST", "/auth/login", { ...ada, device_name: "Test runner" })).body;
      const active = (await hubApi(run.hub, login.token)("GET", "/sessions/active")).body.data;
      // The look on the hub leaves no second device behind in the account's list.
      assert.equal((await hubApi(run.hub, login.token)("POST", "/auth/logout")).status, 204);
      assert.equal(active.task_title, "Sketch the landing page");
      assert.equal(active.board_name, "My tasks");
      assert.equal(active.mode, "open");
      await page.screenshot({ path: join(shots, "first-task-timing.png") });

      // Signing out from the account section goes back to the sign-in screen.
      await page.getByRole("button", { name: "Settings" }).click();
      await page.getByRole("navigation", { name: "Settings" }).getByRole("button", { name: "Account" }).click();
      await page.getByRole("button", { name: "Sign out" }).click();
      await page.getByRole("button", { name: "Sign in" }).last().waitFor();

      await signIn(page, ada, { layout: true });
      assert.equal(await page.locator("[data-layout=full]").count(), 1);
      await page.screenshot({ path: join(shots, "layout-signed-in.png") });
    },
  ),
);

test(
  "opens in the team space made on the hub after signing in, and the team entry follows the space",
  withShot(
    () => page,
    "space",
    async () => {
      const login = (await hubApi(run.hub)("POST", "/auth/login", { ...ada, device_name: "Test runner" })).body;
      const made = await hubApi(run.hub, login.token)("POST", "/workspaces", { name: "Studio North" });
      assert.equal(made.status, 201);

      // Outside the desktop shell the token lives in the window's memory only: a reload signs out.
      await page.reload();
      await signIn(page, ada);
      // Signing in picks the space again: the first team space.
      const nav = page.getByRole("navigation", { name: "Main" });
      // The space switcher (other buttons may name the space too, such as the members panel's).
      const switcher = page.getByTitle("Switch space");
      await switcher.filter({ hasText: "Studio North" }).waitFor({ timeout: 15_000 });
      await nav.getByRole("button", { name: "Team" }).waitFor();
      await page.screenshot({ path: join(shots, "layout-team-space.png") });

      // In personal with a team space, the team entry is not offered.
      await switcher.click();
      await page.getByRole("menuitemradio", { name: "Personal" }).click();
      await switcher.filter({ hasText: "Personal" }).waitFor();
      assert.equal(await nav.getByRole("button", { name: "Team" }).count(), 0);
    },
  ),
);

test(
  "the demo account signs in to a lived-in week: its boards, the Ledger's three kinds of time and its team",
  withShot(
    () => page,
    "demo",
    async () => {
      // Outside the desktop shell the token lives in the window's memory only: a reload signs Ada out.
      await page.reload();
      await signIn(page, demo, { layout: true });
      const nav = page.getByRole("navigation", { name: "Main" });
      // "How do you work?" was answered for it: once the account has loaded, no question comes.
      await page.getByText("Demo User").first().waitFor();
      await page.waitForTimeout(800);
      assert.equal(await page.getByRole("dialog", { name: "How do you work?" }).count(), 0);

      const card = (column, title) => page.locator(`[data-list="${column}"] [data-card]`, { hasText: title }).first();
      // The board page, then the board chosen from its menu when another one shows.
      const board = async (name, cards) => {
        await nav.getByRole("button", { name: "Board" }).click();
        const menu = page
          .locator('button[aria-haspopup="menu"]')
          .filter({ hasText: /^(Studio admin|Acme website)/ })
          .first();
        await menu.waitFor({ timeout: 15_000 });
        if (!(await menu.textContent()).startsWith(name)) {
          await menu.click();
          await page.getByRole("menuitemcheckbox", { name: new RegExp(`^${name}`) }).click();
        }
        await page
          .locator('button[aria-haspopup="menu"]')
          .filter({ hasText: new RegExp(`^${name}`) })
          .first()
          .waitFor({ timeout: 15_000 });
        for (const [column, title] of cards) await card(column, title).waitFor({ timeout: 15_000 });
      };

      // It opens in its team space: the studio's board, cards in every column, and the teammate.
      const switcher = page.getByTitle("Switch space");
      await switcher.filter({ hasText: "Northwind Studio" }).waitFor({ timeout: 15_000 });
      await board("Studio admin", [
        ["todo", "Quarterly VAT return"],
        ["doing", "Inbox zero"],
        ["done", "Renew the domain"],
      ]);
      await page.screenshot({ path: join(shots, "demo-team-board.png") });
      await nav.getByRole("button", { name: "Team" }).click();
      await page.getByText("Sam Rivera").first().waitFor({ timeout: 15_000 });
      await page.screenshot({ path: join(shots, "demo-team.png") });

      // Its own space holds the client's board too.
      await switcher.click();
      await page.getByRole("menuitemradio", { name: "Personal" }).click();
      await switcher.filter({ hasText: "Personal" }).waitFor();
      await board("Acme website", [
        ["todo", "New pricing page"],
        ["doing", "Fix the contact form"],
        ["done", "Header navigation"],
      ]);
      await page.screenshot({ path: join(shots, "demo-board.png") });

      // The Ledger: money waiting for Acme, what was billed with its invoice, and time kept as time.
      await nav.getByRole("button", { name: "Ledger" }).click();
      const waiting = page.getByRole("region", { name: "Unbilled" });
      await waiting.getByText("Acme Ltd").first().waitFor({ timeout: 15_000 });
      for (const title of ["Fix the contact form", "Homepage hero"]) await waiting.getByText(title).first().waitFor();
      const billed = page.getByRole("region", { name: "Billed" });
      for (const title of ["Header navigation", "Set up staging"]) await billed.getByText(title).waitFor();
      assert.equal(await billed.getByText(/^Invoice #\d+$/).count(), 2);
      await page.screenshot({ path: join(shots, "demo-ledger.png") });
      const tracked = page.getByRole("radio", { name: /^Tracked\D*3$/ });
      await tracked.waitFor({ timeout: 15_000 });
      await tracked.click();
      await page.getByRole("treeitem").first().waitFor();
      await page.screenshot({ path: join(shots, "demo-tracked.png") });
    },
  ),
);
