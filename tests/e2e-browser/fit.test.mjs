// Every screen of the main window in a real browser against the stand-in hub, at the window's default
// size (1180 × 760) and the smallest it allows (380 × 560): each control is in view or a scroll away,
// never cut off or covered; the receipt's buttons are reached and pressed. Then the kit's floating
// things: a toast that names a control is drawn clear of it, and a control's tooltip sits beside the
// control and stays off the menu it opens. Last, every section of Settings, the user's and a team
// space's, at the default size, at the default window drawn at the Large app size (1.15 times: the
// page has 1026 × 661 to lay out) and at the narrowest window that keeps the navigation (640 × 560),
// with the controls that open more in place pressed: no control leaves its card, nothing scrolls
// sideways.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import {
  escapedControls,
  hubApi,
  openPage,
  seedUsers,
  sessionEventAnswered,
  shots,
  signIn,
  startRun,
  todaySpan,
  unreachableControls,
  withShot,
} from "./harness.mjs";

const ada = { name: "Ada Lovelace", email: "ada@example.com", password: "analytical-1843" };
const bo = { name: "Bo Chen", email: "bo@example.com", password: "bo-password-1" };
const sizes = {
  default: { width: 1180, height: 760 },
  smallest: { width: 380, height: 560 },
  narrowest: { width: 640, height: 560 },
  // The default window at the Large app size: the page zooms by 1.15, so it lays out 1026 × 661.
  large: { width: Math.round(1180 / 1.15), height: Math.round(760 / 1.15) },
};
let run;
let page;
let seeded;

before(async () => {
  run = await startRun();
  [seeded] = await seedUsers(run.hub, [ada]);
  const api = hubApi(run.hub, seeded.token);
  assert.equal((await api("PUT", "/me/settings", { blocks: true, default_mode: "pomodoro", hourly_rate: 90 })).status, 200);
  const native = (await api("GET", "/connections")).body.data.find((c) => c.provider === "native").id;
  const billing = (await api("POST", "/__test/billing/connections", { provider: "stripe", name: "Stripe" })).body.data;
  const acme = (await api("POST", `/connections/${native}/boards`, { name: "Acme site" })).body.data.id;
  assert.equal(
    (await api("PUT", `/connections/${native}/boards/${acme}/link`, { billing_connection_id: billing.id, client_id: billing.clients[0].id })).status,
    200,
  );
  // A board with cards in every column, so the board, the start view and the Ledger are full.
  for (const [title, column_id] of [
    ["Homepage", "todo"],
    ["Checkout", "todo"],
    ["Pricing page", "todo"],
    ["Logo", "doing"],
    ["About us", "doing"],
    ["Contact form", "done"],
  ]) {
    assert.equal((await api("POST", `/connections/${native}/boards/${acme}/tasks`, { title, column_id })).status, 201);
  }
  const now = Date.now();
  const on = (title, status, span) => ({ connection_id: native, board_id: acme, board_name: "Acme site", task_id: title, task_title: title, status, ...span });
  const made = await api("POST", "/__test/sessions", {
    sessions: [
      on("Logo", "unbilled", todaySpan(now, 200, 45)),
      on("About us", "tracked", todaySpan(now, 120, 30)),
      on("Checkout", "billed", { started_at: now - 30 * 3_600_000, ended_at: now - 29 * 3_600_000 }),
    ],
  });
  assert.equal(made.status, 201);
  page = await openPage(run.browser.context, run.hub.url);
});

after(() => run?.close());

const main = () => page.getByRole("navigation", { name: "Main" });
const nav = (name) => main().getByRole("button", { name, exact: true }).click();
const shot = (name) => page.screenshot({ path: join(shots, `fit-${name}.png`) });

/** Asks until every control is within reach (screens settle, lists arrive); fails naming what is not. */
async function allReachable(what) {
  let left = [];
  for (let i = 0; i < 24; i++) {
    left = await unreachableControls(page);
    if (left.length === 0) return;
    await page.waitForTimeout(250);
  }
  assert.deepEqual(left, [], `${what}: controls out of reach`);
}

/** The quick box's row of the task `title`, once the list holds the search for it. */
const taskRow = (title) =>
  page
    .locator('[role=listbox][aria-label="What are you working on?"]:not([aria-busy=true])')
    .getByRole("option")
    .filter({ has: page.getByText(title, { exact: true }) })
    .getByRole("button");

/** Starts `title` from the quick box, checks the running screen, ends it, and checks its receipt. */
async function timerAndReceipt(size, title) {
  const box = page.getByPlaceholder("What are you working on?");
  await box.click();
  await box.fill(title);
  await taskRow(title).click({ timeout: 15_000 });
  await page.getByTestId("session-view").waitFor({ timeout: 15_000 });
  await page.keyboard.press("Escape");
  await allReachable(`${size}: the running session`);
  await shot(`${size}-timer`);
  // Paused, with the reasons to pick and the way back.
  await sessionEventAnswered(page, () => page.getByRole("button", { name: "Interruption" }).first().click());
  await page.getByTestId("reason-chips").waitFor({ timeout: 15_000 });
  await allReachable(`${size}: the paused session`);
  await shot(`${size}-paused`);
  await page.getByRole("button", { name: "Resume" }).first().click();
  await page.getByRole("button", { name: "Interruption" }).first().waitFor({ timeout: 15_000 });
  await page.getByRole("button", { name: "End session" }).first().click();
  await page.getByTestId("receipt-card").getByRole("button", { name: "Keep for later" }).waitFor({ timeout: 15_000 });
  await page.waitForTimeout(800); // the paper's drop
  await allReachable(`${size}: the receipt`);
  await shot(`${size}-receipt`);
}

test(
  "at the default size every screen fits or scrolls; the receipt's buttons are reached and pressed",
  withShot(
    () => page,
    "fit-default",
    async () => {
      await page.setViewportSize(sizes.default);
      await signIn(page, ada, { url: run.site.url, layout: true });

      await page.getByTestId("start-picks").getByText("Logo", { exact: true }).first().waitFor({ timeout: 15_000 });
      await allReachable("default: the start view");
      await shot("default-focus");

      const screens = [
        ["Board", () => page.locator("[data-task-id]").filter({ hasText: "Pricing page" }).first()],
        ["Team", () => page.getByTestId("team-start")],
        ["Ledger", () => page.getByText("Acme Ltd").first()],
        ["Stats", () => page.getByRole("heading").first()],
        ["Settings", () => page.getByRole("navigation", { name: "Settings" })],
      ];
      for (const [name, shown] of screens) {
        await nav(name);
        await shown().waitFor({ timeout: 15_000 });
        await allReachable(`default: ${name}`);
        await shot(`default-${name.toLowerCase()}`);
      }
      // Each section of Settings.
      const sections = page.getByRole("navigation", { name: "Settings" }).getByRole("button");
      const count = await sections.count();
      for (let i = 0; i < count; i++) {
        const label = (await sections.nth(i).textContent()).trim();
        await sections.nth(i).click();
        await page.waitForTimeout(300);
        await allReachable(`default: Settings → ${label}`);
      }
      // Both tabs of the Ledger.
      await nav("Ledger");
      for (const tab of [/^Tracked/, /^Billing/]) {
        await page.getByRole("radio", { name: tab }).click();
        await page.waitForTimeout(300);
        await allReachable(`default: Ledger, ${tab.source}`);
      }

      // A session and its receipt: minutes typed, then billed from the receipt's own button.
      await nav("Focus");
      await timerAndReceipt("default", "Homepage");
      const card = page.getByTestId("receipt-card");
      await card.getByRole("spinbutton").fill("30");
      await card.getByRole("button", { name: "Bill now" }).click();
      await page
        .getByText(/^Billed to Acme Ltd/)
        .first()
        .waitFor({ timeout: 15_000 });
      await shot("default-receipt-billed");
      await card.waitFor({ state: "detached", timeout: 15_000 });
    },
  ),
);

test(
  "at the smallest size the compact Focus screen fits or scrolls, its receipt's buttons too",
  withShot(
    () => page,
    "fit-smallest",
    async () => {
      await page.setViewportSize(sizes.smallest);
      await page.getByTestId("focus-screen").waitFor({ timeout: 15_000 });
      assert.equal(await main().count(), 0, "no navigation in the compact window");
      await page.getByTestId("start-picks").waitFor({ timeout: 15_000 });
      await allReachable("smallest: the start view");
      await shot("smallest-focus");

      await timerAndReceipt("smallest", "Pricing page");
      await page.getByTestId("receipt-card").getByRole("button", { name: "Keep for later" }).click();
      await page.getByText("Kept for later — it’s waiting in the Ledger.").first().waitFor({ timeout: 15_000 });
      await shot("smallest-receipt-kept");
    },
  ),
);

const box = async (locator) => {
  const r = await locator.boundingBox();
  assert.ok(r, "the element is drawn");
  return r;
};
const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

/** Hovers `control` until its tooltip shows; answers the tooltip's box, checked clear of the control. */
async function tipOf(control, text) {
  await control.hover();
  const tip = page.getByRole("tooltip");
  await tip.waitFor({ timeout: 5_000 });
  assert.equal((await tip.textContent()).trim(), text);
  const [at, of] = [await box(tip), await box(control)];
  assert.ok(!overlap(at, of), `the tooltip ${JSON.stringify(at)} is clear of its control ${JSON.stringify(of)}`);
  return at;
}

/** Opens the menu of `control` and checks no tooltip is left and the menu's first item shows uncovered. */
async function menuClear(control) {
  await control.click();
  const first = page.locator("[role=menu] :is([role=menuitem], [role=menuitemradio], [role=menuitemcheckbox])").first();
  await first.waitFor({ timeout: 5_000 });
  await page.waitForTimeout(700); // longer than a tooltip waits: none may come
  assert.equal(await page.getByRole("tooltip").count(), 0, "no tooltip while the menu is out");
  const shows = await first.evaluate((el) => {
    const r = el.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return hit === el || el.contains(hit);
  });
  assert.ok(shows, "the menu's first item is not covered");
  await page.keyboard.press("Escape");
}

test(
  "a toast that names a control is drawn clear of it; tooltips sit beside their control, never over its menu",
  withShot(
    () => page,
    "fit-floating",
    async () => {
      await page.setViewportSize(sizes.default);
      await nav("Team");
      const create = page.getByTestId("team-start").getByRole("region", { name: "Create a team" });
      await create.getByLabel("Team name").fill("Studio North");
      await create.getByRole("button", { name: "Next" }).click();
      // The page itself notes where the toast and "Manage" stand every 50 ms from before the toast comes
      // until it has gone (it stays 3.5 s), so a loaded machine's slow round trips miss nothing.
      await page.evaluate((message) => {
        const samples = [];
        window.__toastBeside = samples;
        const rect = (el) => {
          const r = el.getBoundingClientRect();
          return { x: r.left, y: r.top, width: r.width, height: r.height };
        };
        const timer = setInterval(() => {
          const toast = [...document.querySelectorAll("[role=status]")].find((el) => el.textContent.includes(message));
          const manage = [...document.querySelectorAll("[data-testid=team-board] button")].find((el) => el.textContent.trim() === "Manage");
          if (toast && manage) samples.push({ toast: rect(toast), manage: rect(manage) });
          else if (!toast && samples.length > 0) {
            samples.done = true;
            clearInterval(timer);
          }
        }, 50);
      }, "Invite your teammates from Manage.");
      await create.getByRole("button", { name: "Create team" }).click();
      const toast = page.getByRole("status").filter({ hasText: "“Studio North” is ready. Invite your teammates from Manage." });
      const manage = page.getByTestId("team-board").getByRole("button", { name: "Manage" });
      await toast.waitFor({ timeout: 15_000 });
      await manage.waitFor({ timeout: 15_000 });
      await shot("toast-clear-of-manage");
      // The stack moves off the control once both show (looking again every 250 ms, moving in 150 ms):
      // it comes clear, and stays clear until the toast goes.
      await page.waitForFunction(() => window.__toastBeside.done === true, null, { timeout: 20_000 });
      const samples = await page.evaluate(() => window.__toastBeside);
      assert.ok(samples.length > 0, 'the toast and "Manage" were seen together');
      const clearAt = samples.findIndex((s) => !overlap(s.toast, s.manage));
      assert.ok(clearAt >= 0, `the toast comes clear of "Manage" (${JSON.stringify(samples.at(-1))})`);
      const coveredAfter = samples.slice(clearAt).find((s) => overlap(s.toast, s.manage));
      assert.equal(coveredAfter, undefined, `the toast stays clear of "Manage" once moved (${JSON.stringify(coveredAfter)})`);
      await manage.click();
      await page.getByTestId("space-members").waitFor({ timeout: 15_000 });

      // The space switcher and the board menu: their tips beside them, gone once the menu is out.
      const switcher = page.locator("[title='Switch space'], [data-tip='Switch space']").first();
      await page.mouse.move(600, 400);
      await tipOf(switcher, "Switch space");
      await shot("tooltip-switch-space");
      await menuClear(switcher);

      await switcher.click();
      await page.getByRole("menuitemradio", { name: "Personal" }).click();
      await nav("Board");
      const boardMenu = page.getByRole("button", { name: "Board menu" });
      await boardMenu.waitFor({ timeout: 15_000 });
      await page.mouse.move(600, 400);
      await tipOf(boardMenu, "Board menu");
      await shot("tooltip-board-menu");
      await menuClear(boardMenu);
    },
  ),
);

/** Asks until every control of Settings (or of `within`, a dialog or menu over it) is reachable and in its card. */
async function allInPlace(what, within = "[data-testid=settings-screen]") {
  let left = [];
  for (let i = 0; i < 24; i++) {
    left = [...(await unreachableControls(page, within)), ...(await escapedControls(page, within))];
    if (left.length === 0) return;
    await page.waitForTimeout(250);
  }
  assert.deepEqual(left, [], `${what}: controls out of reach or out of their card`);
}

const section = () => page.getByTestId("settings-screen");
const dialog = () => page.getByRole("dialog");
/** Opens the dialog `opener` opens, checks it, and closes it with Escape. */
const inDialog = (opener) => async (what) => {
  await opener().click();
  await dialog().waitFor({ timeout: 15_000 });
  await allInPlace(`${what}, its dialog`, "[role=dialog]");
  await page.keyboard.press("Escape");
  await dialog().waitFor({ state: "detached", timeout: 15_000 });
};

/**
 * For each section, the controls that open more of it in place, each pressed before the section is
 * checked again (`size` tells the two walks apart, so each adds something of its own).
 */
const presses = {
  general: [
    async (_what, size) => {
      await section().getByLabel("Add a reason").fill(`Dentist ${size}`);
      await section().getByRole("button", { name: "Add", exact: true }).click();
      await section().getByText(`Dentist ${size}`, { exact: true }).waitFor({ timeout: 15_000 });
    },
  ],
  focus: [async () => section().getByRole("radio", { name: "Off" }).click()],
  notifications: [async () => section().getByRole("radio", { name: "22:00–07:00" }).click()],
  keyboard: [
    async () => {
      await section().getByRole("button", { name: "Change" }).first().click();
      await section()
        .getByText(/Press the new keys/)
        .first()
        .waitFor({ timeout: 15_000 });
    },
  ],
  connections: [inDialog(() => section().getByRole("button", { name: "Add connection" }))],
  integrations: [
    async (_what, size) => {
      await section()
        .getByPlaceholder(/^Name, e.g. Claude Code on my /)
        .fill(`Claude Code ${size}`);
      await section().getByRole("button", { name: "Make key" }).click();
      await section().getByText("Your new key").waitFor({ timeout: 15_000 });
    },
    async (_what, size) => {
      await section().getByPlaceholder("Name, e.g. Shopify").fill(`Shop ${size}`);
      await section().getByLabel("Board", { exact: true }).selectOption({ label: "Acme site" });
      await section().getByRole("button", { name: "Make token" }).click();
      await section().getByText("Your new token").waitFor({ timeout: 15_000 });
    },
  ],
  account: [
    async () => {
      await section().getByRole("button", { name: "Show" }).click();
      await section().getByText("Hold, then drag here").waitFor({ timeout: 15_000 });
    },
    inDialog(() => section().getByRole("button", { name: "Change", exact: true })),
  ],
  "space.members": [
    async (_what, size) => {
      await section().getByLabel("Email address").fill(`cy.${size}@example.com`);
      await section().getByRole("button", { name: "Invite", exact: true }).click();
      await section().getByText(`cy.${size}@example.com`).first().waitFor({ timeout: 15_000 });
    },
  ],
  "space.teams": [
    async (_what, size) => {
      await section().getByLabel("New team").fill(`Support ${size}`);
      await section().getByRole("button", { name: "Add team" }).click();
      await section().getByLabel("Team name").first().waitFor({ timeout: 15_000 });
    },
  ],
  "space.integrations": [
    async (_what, size) => {
      await section().getByPlaceholder("Name, e.g. Shopify").fill(`Studio shop ${size}`);
      await section().getByLabel("Board", { exact: true }).selectOption({ label: "Studio site · Northwind Studio" });
      await section().getByRole("button", { name: "Make token" }).click();
      await section().getByText("Your new token").waitFor({ timeout: 15_000 });
    },
  ],
  "space.boards": [
    async () => {
      await section().getByRole("button", { name: "More for Studio site" }).click();
      await page.getByRole("menu").first().waitFor({ timeout: 15_000 });
      await allInPlace("Settings → Boards, the board's menu", "[role=menu]");
      await page.keyboard.press("Escape");
    },
    inDialog(() => section().getByRole("button", { name: "New board" })),
  ],
  "space.presets": [inDialog(() => section().getByRole("button", { name: "New preset" }))],
  "space.look": [async () => section().getByRole("button", { name: "rocket" }).click()],
};

/** Walks every section of Settings at the window's present size, each checked as shown and again after its presses. */
async function walkSettings(size) {
  await nav("Settings");
  const screen = section();
  await screen.waitFor({ timeout: 15_000 });
  const ids = await screen.locator("select option").evaluateAll((options) => options.map((o) => o.value));
  const labels = await screen.locator("select option").evaluateAll((options) => options.map((o) => o.textContent.trim()));
  assert.ok(ids.includes("space.members"), `the team space's sections are offered (${ids.join(", ")})`);
  const choice = screen.getByLabel("Settings section");
  const narrow = await choice.isVisible();
  assert.equal(narrow, size === "narrowest", "the sections are one choice above the content only where the screen is narrow");
  for (const [i, id] of ids.entries()) {
    if (narrow) await choice.selectOption(id);
    else await page.getByRole("navigation", { name: "Settings" }).getByRole("button").nth(i).click();
    const what = `${size}: Settings → ${labels[i]} (${id})`;
    await page.waitForTimeout(300);
    await allInPlace(what);
    for (const press of presses[id] ?? []) {
      await press(what, size);
      await allInPlace(`${what}, pressed`);
    }
    await shot(`${size}-settings-${id}`);
  }
}

test(
  "every Settings section, the user's and a team space's, keeps its controls in their cards at 1180 × 760, at the Large size and at 640 × 560",
  withShot(
    () => page,
    "fit-settings",
    async () => {
      // A team space Ada makes from the switcher, with a teammate and a board of its own.
      await page.setViewportSize(sizes.default);
      const switcher = page.locator("[title='Switch space'], [data-tip='Switch space']").first();
      await switcher.click();
      await page.getByRole("menuitem", { name: "New team space…" }).click();
      await dialog().getByLabel("Team name").fill("Northwind Studio");
      await dialog().getByRole("button", { name: "Next" }).click();
      await dialog().getByRole("button", { name: "Create team" }).click();
      await dialog().waitFor({ state: "detached", timeout: 15_000 });
      const api = hubApi(run.hub, seeded.token);
      const studio = (await api("GET", "/workspaces")).body.data.find((w) => w.name === "Northwind Studio");
      const { join_code } = (await api("GET", `/workspaces/${studio.id}`)).body.data;
      const [teammate] = await seedUsers(run.hub, [bo]);
      assert.equal((await hubApi(run.hub, teammate.token)("POST", "/workspaces/join", { code: join_code })).status, 200);
      const native = (await api("GET", "/connections")).body.data.find((c) => c.provider === "native").id;
      const board = (await api("POST", `/connections/${native}/boards`, { name: "Studio site" })).body.data;
      assert.equal((await api("PUT", `/connections/${native}/boards/${board.id}/share`, { workspace_id: studio.id })).status, 200);

      await walkSettings("default");
      await page.setViewportSize(sizes.large);
      await walkSettings("large");
      await page.setViewportSize(sizes.narrowest);
      await walkSettings("narrowest");
    },
  ),
);
