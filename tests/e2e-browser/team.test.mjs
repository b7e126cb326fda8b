// The Team screen in a real browser: Ada, in no team yet, creates one from "Work alongside your
// team"; Bo joins with the invite code she sent him. On one stand-in hub, Bo's timer shows live on
// Ada's card for him; "Managers only" gives Bo his own note, and becoming a manager his header line.
// Made a member again, Bo sees the times of Ada's billed board and none of its money, until Ada lets
// the team see prices.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hubApi, launchSecondBrowser, openPage, seedUsers, shots, signIn, startRun, withShot } from "./harness.mjs";

const people = {
  ada: { name: "Ada Lovelace", email: "ada@example.com", password: "engine-1843" },
  bo: { name: "Bo Brown", email: "bo@example.com", password: "engine-1843" },
};
let run;
let second;
let ada;
let bo;
let adaPage;
let boPage;

const api = (token, method, path, body) => hubApi(run.hub, token)(method, path, body);

const openTeam = (page) =>
  page
    .getByRole("navigation", { name: "Main" })
    .getByRole("button", { name: /^Team/ })
    .or(page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: /^Team/ }))
    .first()
    .click();

before(async () => {
  run = await startRun();
  second = await launchSecondBrowser({ viewport: { width: 1100, height: 760 } });
  [ada, bo] = await seedUsers(run.hub, [people.ada, people.bo]);
  adaPage = await openPage(run.browser.context, run.hub.url);
  boPage = await openPage(second.context, run.hub.url);
});

after(async () => {
  await second?.close();
  await run?.close();
});

test(
  "create and join from the Team screen; Bo's timer live on Ada's card; rules and roles reach Bo",
  withShot(
    () => ({ ada: adaPage, bo: boPage }),
    "team",
    async () => {
      // Ada has no team space: the Team screen offers to create one.
      await signIn(adaPage, people.ada, { url: run.site.url });
      await openTeam(adaPage);
      const start = adaPage.getByTestId("team-start");
      await start.getByText("Work alongside your team").waitFor({ timeout: 20_000 });
      await adaPage.screenshot({ path: join(shots, "team-start.png") });
      const create = start.getByRole("region", { name: "Create a team" });
      await create.getByRole("button", { name: "Next" }).click();
      await create.getByText("Give your team a name.").waitFor();
      await create.getByLabel("Team name").fill("Acme Studio");
      await create.getByRole("button", { name: "Next" }).click();
      await create.getByText("How does your team track time?").waitFor();
      await create.getByRole("button", { name: "Create team" }).click();
      await adaPage.getByText("“Acme Studio” is ready. Invite your teammates from Manage.").waitFor({ timeout: 15_000 });
      const header = adaPage.getByTestId("team-board");
      await header.getByTestId("role-line").getByText("You’re the owner").waitFor({ timeout: 15_000 });

      // Ada invites Bo from Manage; his code is shown once, for his address only.
      await header.getByRole("button", { name: "Manage" }).click();
      const members = adaPage.getByTestId("space-members");
      await members.waitFor({ timeout: 15_000 });
      await members.getByRole("button", { name: "Invite" }).click();
      await members.getByText("Enter their email address.").waitFor();
      // Typed and sent at once on a slowed page (the browser's own throttling, as on a loaded machine):
      // the invite goes to the whole address in the field, not to what had been drawn of it.
      await members.getByLabel("Email address").click();
      const cdp = await adaPage.context().newCDPSession(adaPage);
      await cdp.send("Emulation.setCPUThrottlingRate", { rate: 20 });
      const invite_ = members.getByRole("button", { name: "Invite" });
      const at = await invite_.boundingBox();
      await Promise.all([..."bo@example.com"].map((ch) => adaPage.keyboard.press(ch)));
      await adaPage.mouse.click(at.x + at.width / 2, at.y + at.height / 2);
      await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
      await cdp.detach();
      const panel = members.getByTestId("new-invite");
      await panel.getByText("Invite for bo@example.com as member").waitFor({ timeout: 15_000 });
      await panel.getByText("Expires in 7 days").waitFor();
      const shownCode = await panel.getByTestId("invite-code").textContent();
      assert.match(shownCode, /^[A-Z0-9]{5}(-[A-Z0-9]{5}){3}$/);
      await adaPage.screenshot({ path: join(shots, "team-invite.png") });
      const invite = { code: shownCode.replaceAll("-", "") };
      await openTeam(adaPage);

      await signIn(boPage, people.bo, { url: run.site.url });
      await openTeam(boPage);
      const join_ = boPage.getByTestId("team-start").getByRole("region", { name: "Join with a code" });
      await join_.waitFor({ timeout: 20_000 });
      const field = join_.getByLabel("Invite code");
      await field.fill(`  ${invite.code.slice(0, 7).toLowerCase()} ${invite.code.slice(7)} `);
      assert.equal(await field.inputValue(), invite.code.match(/.{5}/g).join("-"));
      await join_.getByRole("button", { name: "Join team" }).click();
      await boPage.getByText("You’ve joined “Acme Studio”.").waitFor({ timeout: 15_000 });
      await boPage.getByTestId("role-line").getByText("You’re a member").waitFor({ timeout: 15_000 });

      // Bo's card on Ada's screen goes live when his timer starts, without a reload.
      const boCard = adaPage.locator(`[data-testid="member-card"][data-user="${bo.id}"]`);
      await boCard.waitFor({ timeout: 20_000 });
      assert.equal(await boCard.getAttribute("data-state"), "idle");
      // Ada's board in the space, with a card given to Bo: his timer runs on it.
      const spaceId = (await api(ada.token, "GET", "/workspaces")).body.data.find((w) => w.name === "Acme Studio").id;
      const native = (await api(ada.token, "GET", "/connections")).body.data.find((c) => c.provider === "native").id;
      const shared = (await api(ada.token, "POST", `/connections/${native}/boards`, { name: "Studio work", workspace_id: spaceId })).body.data;
      const B = `/connections/${native}/boards/${shared.id}`;
      const card = (await api(ada.token, "POST", `${B}/tasks`, { title: "Write the brief" })).body.data;
      assert.equal((await api(ada.token, "PATCH", `${B}/tasks/${card.id}`, { assignees: [{ id: bo.id, name: "Bo Brown" }] })).status, 200);
      const started = await api(bo.token, "POST", "/sessions", {
        mode: "open",
        connection_id: native,
        board_id: shared.id,
        board_name: "Studio work",
        task_id: card.id,
        task_title: "Write the brief",
        at: Date.now(),
      });
      assert.equal(started.status, 201);
      await adaPage.locator(`[data-testid="member-card"][data-user="${bo.id}"][data-state="focus"]`).waitFor({ timeout: 20_000 });
      await boCard.getByTestId("member-label").getByText("Focus · elapsed").waitFor();
      // The sidebar under Team glows for him too, his task in the tooltip.
      const boRow = adaPage.getByTestId("members-panel").getByTitle("Bo Brown · Write the brief");
      await boRow.waitFor({ timeout: 15_000 });
      assert.equal(await boRow.locator("[data-glow]").getAttribute("data-glow"), "on");
      await adaPage.screenshot({ path: join(shots, "team-live.png") });

      // His row opens the board on his card, which glows in his colour and shows who it is given to.
      await boRow.click();
      const onBoard = adaPage.locator(`[data-card="${card.id}"]`);
      await onBoard.getByTestId("presence-glow").waitFor({ timeout: 20_000 });
      await onBoard.getByRole("img", { name: "Assigned to Bo Brown" }).waitFor();
      await adaPage.screenshot({ path: join(shots, "team-board-glow.png") });
      // In the list the row has the bar at its left edge.
      await adaPage
        .getByRole("radio", { name: "List" })
        .or(adaPage.getByRole("button", { name: "List", exact: true }))
        .first()
        .click();
      await adaPage.locator(`[data-row="${card.id}"]`).getByTestId("presence-row-glow").waitFor({ timeout: 10_000 });
      await adaPage.screenshot({ path: join(shots, "team-list-glow.png") });
      await adaPage
        .getByRole("radio", { name: "Kanban" })
        .or(adaPage.getByRole("button", { name: "Kanban", exact: true }))
        .first()
        .click();
      await openTeam(adaPage);

      // Ada sets "Managers only" under Rules: Bo sees just his own card and the note.
      await adaPage
        .getByRole("navigation", { name: "Main" })
        .getByRole("button", { name: /^Settings/ })
        .first()
        .click();
      const settingsNav = adaPage.getByRole("navigation", { name: "Settings" });
      await settingsNav.getByRole("button", { name: "Rules" }).click();
      await adaPage
        .getByTestId("space-rules")
        .getByRole("radio", { name: /^Managers only/ })
        .click();
      await adaPage
        .getByTestId("space-rules")
        .getByRole("radio", { name: /^Managers only/, checked: true })
        .waitFor();
      await boPage
        .getByTestId("lone-note")
        .getByText("Timers in this team are visible to managers only, so you see just your own.")
        .waitFor({ timeout: 20_000 });
      await boPage.screenshot({ path: join(shots, "team-managers-only.png") });

      // Made a manager, Bo's header says so.
      await settingsNav.getByRole("button", { name: "Members" }).click();
      await adaPage.getByLabel("Role for Bo Brown").selectOption("manager");
      await boPage.getByTestId("role-line").getByText("You’re a manager").waitFor({ timeout: 20_000 });
    },
  ),
);

test(
  "job prices: Bo, a member, sees the times of Ada's billed board, and its money once the team may see prices",
  withShot(
    () => ({ ada: adaPage, bo: boPage }),
    "team-prices",
    async () => {
      const spaceId = (await api(ada.token, "GET", "/workspaces")).body.data.find((w) => w.name === "Acme Studio").id;
      assert.equal((await api(ada.token, "PATCH", `/workspaces/${spaceId}/members/${bo.id}`, { role: "member" })).status, 200);
      await boPage.getByTestId("role-line").getByText("You’re a member").waitFor({ timeout: 20_000 });
      // Bo's running timer ends before the board bills; then Ada links it to her client at 120 an hour.
      const running = (await api(bo.token, "GET", "/sessions/active")).body.data;
      if (running) assert.equal((await api(bo.token, "POST", `/sessions/${running.id}/events`, { type: "stop" })).status, 200);
      const board = (await api(ada.token, "GET", "/boards")).body.data.find((b) => b.name === "Studio work");
      const billing = (await api(ada.token, "POST", "/__test/billing/connections", { provider: "stripe" })).body.data;
      const client = billing.clients[0].name;
      assert.equal(
        (
          await api(ada.token, "PUT", `/connections/${board.connection_id}/boards/${board.id}/link`, {
            billing_connection_id: billing.id,
            client_id: billing.clients[0].id,
            client_name: client,
            hourly_rate: 120,
            currency: "GBP",
          })
        ).status,
        200,
      );
      // Half an hour of Bo's on the board, money at the board's rate: £60.00 to Ada's client.
      const now = Date.now();
      const made = await api(bo.token, "POST", "/__test/sessions", {
        sessions: [
          {
            connection_id: board.connection_id,
            board_id: board.id,
            board_name: "Studio work",
            task_id: "brief",
            task_title: "Check the brief",
            status: "unbilled",
            started_at: now - 2 * 3_600_000,
            ended_at: now - 2 * 3_600_000 + 30 * 60_000,
          },
        ],
      });
      assert.equal(made.status, 201);
      const row = boPage.getByTestId(`row-${made.body.data.ids[0]}`);

      // Prices are the owner's and managers' here: Bo's Ledger shows the time, and none of its money.
      await boPage.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Ledger" }).first().click();
      await row.waitFor({ timeout: 15_000 });
      await row.getByText("The space’s owner keeps this board’s prices to themselves. You see the times.").waitFor();
      await boPage.getByText("Prices kept by the space’s owner").waitFor();
      assert.equal(await boPage.getByText("£60.00").count(), 0);
      assert.equal(await boPage.getByText(client).count(), 0);
      await boPage.screenshot({ path: join(shots, "team-prices-hidden.png") });

      // Ada lets the team see prices: Bo's Ledger, told live, bills the half hour to her client.
      const settingsNav = adaPage.getByRole("navigation", { name: "Settings" });
      await settingsNav.getByRole("button", { name: "Rules" }).click();
      await adaPage.getByRole("switch", { name: "Members can see job prices" }).click();
      await adaPage.getByRole("switch", { name: "Members can see job prices", checked: true }).waitFor();
      await row.getByText("£60.00").waitFor({ timeout: 20_000 });
      await boPage.getByText(client, { exact: true }).first().waitFor();
      assert.equal(await row.getByText("The space’s owner keeps this board’s prices to themselves. You see the times.").count(), 0);
      await boPage.screenshot({ path: join(shots, "team-prices-shown.png") });
    },
  ),
);
