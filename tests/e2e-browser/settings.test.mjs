// Settings in a real browser against the stand-in hub: connect ClickUp by token, see its lists
// counted, add one list to the team space, and time a task on it; make a board token with a webhook
// to a loopback receiver (after the cloud metadata address is refused under the form), which a card
// completed on the board reaches, signed.
import assert from "node:assert/strict";
import { createHmac } from "node:crypto";
import { createServer } from "node:http";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hubApi, openPage, seedUsers, shots, signIn, startRun, withShot } from "./harness.mjs";

const ada = { name: "Ada Lovelace", email: "ada@example.com", password: "analytical-1843" };
let run;
let page;
let api;
let receiver;
const received = [];

before(async () => {
  receiver = createServer((req, res) => {
    let body = "";
    req.on("data", (c) => (body += c));
    req.on("end", () => {
      received.push({ headers: req.headers, body });
      res.writeHead(200).end();
    });
  });
  await new Promise((r) => receiver.listen(0, "127.0.0.1", r));
  run = await startRun();
  const [seeded] = await seedUsers(run.hub, [ada]);
  api = hubApi(run.hub, seeded.token);
  assert.equal((await api("POST", "/workspaces", { name: "Studio" })).status, 201);
  page = await openPage(run.browser.context, run.hub.url);
});

after(async () => {
  receiver?.closeAllConnections();
  await new Promise((r) => (receiver ? receiver.close(r) : r()));
  await run?.close();
});

const toast = (text) => page.getByText(text, { exact: true }).first().waitFor({ timeout: 10_000 });

test(
  "connect ClickUp by token, count its lists, add one to the team space and time a task on it",
  withShot(
    () => page,
    "settings",
    async () => {
      await signIn(page, ada, { url: run.site.url });
      await page.getByRole("button", { name: "Settings" }).first().click({ timeout: 15_000 });
      const nav = page.getByRole("navigation", { name: "Settings" });
      await nav.getByRole("button", { name: "General" }).waitFor();
      await page.screenshot({ path: join(shots, "settings-general.png") });

      // Connect by token: a refused token shows under its field, a good one connects.
      await nav.getByRole("button", { name: "Connections" }).click();
      await page.getByText("No connections yet").waitFor();
      await page.getByRole("button", { name: "Add connection" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByRole("button", { name: /^ClickUp/ }).click();
      await dialog.getByText("Connect ClickUp").waitFor();
      await dialog.getByRole("button", { name: "Test & connect" }).click();
      await dialog.getByText("Personal API token is required.").waitFor();
      await dialog.getByLabel("Personal API token").fill("bad-token");
      await dialog.getByRole("button", { name: "Test & connect" }).click();
      await dialog.getByText("ClickUp didn’t accept this personal api token.").waitFor();
      await dialog.getByLabel("Personal API token").fill("pk_live_12345678");
      await page.screenshot({ path: join(shots, "settings-add-connection.png") });
      await dialog.getByRole("button", { name: "Test & connect" }).click();
      await toast("ClickUp connected.");
      await dialog.waitFor({ state: "detached" });

      // The list counts its lists; the connection's page lists them.
      await page.getByRole("button", { name: /ClickUp.*3 lists/ }).click();
      await page.getByText("3 of 3 shown").waitFor();
      for (const name of ["Website", "Marketing", "Support"]) await page.getByText(name, { exact: true }).waitFor();
      await page.screenshot({ path: join(shots, "settings-connection.png") });

      // Add "Website" to the team space.
      await page.getByRole("button", { name: "More for Website" }).click();
      await page.getByRole("menuitem", { name: "Add to Studio" }).click();
      await page.getByText("Add “Website” to Studio?").waitFor();
      await page.getByRole("button", { name: "Add", exact: true }).click();
      await toast("“Website” is now in Studio.");
      await page.getByText("In Studio, added by Ada Lovelace").waitFor();

      // The list is the space's now: the hub says so, and a task on it can be timed.
      const boards = (await api("GET", "/boards")).body.data;
      const website = boards.find((b) => b.name === "Website");
      assert.equal(website.shared.workspace_name, "Studio");
      assert.equal(website.shared.space_owned, true);
      const tasks = (await api("GET", `/connections/${website.connection_id}/boards/${encodeURIComponent(website.id)}/tasks`)).body.data;
      const task = tasks.find((t) => t.title === "Fix the contact form");
      const started = await api("POST", "/sessions", {
        connection_id: website.connection_id,
        board_id: website.id,
        board_name: website.name,
        task_id: task.id,
        task_title: task.title,
        mode: "open",
      });
      assert.equal(started.status, 201);
      assert.equal(started.body.data.board_id, website.id);
      await page.getByRole("button", { name: "Focus" }).first().click();
      await page.getByText("Fix the contact form").first().waitFor({ timeout: 15_000 });
    },
  ),
);

test(
  "a board token's webhook fires, signed, when a card on its board is completed",
  withShot(
    () => page,
    "settings-webhook",
    async () => {
      // A Vantle board shared into the team space, with one card.
      const native = (await api("GET", "/connections")).body.data.find((c) => c.provider === "native").id;
      const board = (await api("POST", `/connections/${native}/boards`, { name: "Shop orders" })).body.data;
      await api("POST", `/connections/${native}/boards/${board.id}/tasks`, { title: "Order #7" });
      const studio = (await api("GET", "/workspaces")).body.data.find((w) => w.name === "Studio");
      assert.equal((await api("PUT", `/connections/${native}/boards/${board.id}/share`, { workspace_id: studio.id })).status, 200);

      await page.getByRole("button", { name: "Settings" }).first().click();
      const nav = page.getByRole("navigation", { name: "Settings" });
      await nav.getByRole("button", { name: "Integrations" }).first().click();
      const tokens = page.getByRole("region", { name: "Integrations" });
      await tokens.getByText("No tokens yet.").waitFor();
      await tokens.getByRole("textbox", { name: "Name" }).fill("Shopify");
      await tokens.getByRole("combobox", { name: "Board" }).selectOption({ label: "Shop orders · Studio" });
      await tokens.getByRole("button", { name: "Make token" }).click();
      await tokens.getByText("Your new token").waitFor();
      await tokens.getByRole("button", { name: "Done" }).click();
      // An address inside the hub's network is refused, with the reason under the form.
      await tokens.getByRole("textbox", { name: "Webhook address" }).fill("http://169.254.169.254/latest/meta-data/");
      await tokens.getByRole("button", { name: "Add webhook" }).click();
      await tokens.getByText("Give an address on the internet: webhooks can’t go to the hub’s own machine or a private network.").waitFor();
      await tokens.getByRole("textbox", { name: "Webhook address" }).fill(`http://127.0.0.1:${receiver.address().port}/orders`);
      await tokens.getByRole("button", { name: "Add webhook" }).click();
      await tokens.getByText("The webhook’s signing secret").waitFor();
      const secret = (await tokens.getByText(/^whsec_/).textContent()).trim();
      await page.screenshot({ path: join(shots, "settings-integrations.png") });
      await tokens.getByRole("button", { name: "Done" }).click();
      await tokens.getByText(/nothing sent yet/).waitFor();

      // Complete the card on the board page.
      await page.getByRole("button", { name: "Board" }).first().click();
      await page
        .getByRole("button", { name: /Website/ })
        .first()
        .click();
      await page.getByText("Shop orders", { exact: true }).last().click();
      await page.getByText("Order #7").first().hover();
      await page.getByRole("button", { name: "Complete" }).first().click();
      for (let i = 0; i < 100 && received.length === 0; i++) await new Promise((r) => setTimeout(r, 100));
      assert.equal(received.length, 1);
      const { headers, body } = received[0];
      const expected = `sha256=${createHmac("sha256", secret).update(`${headers["x-vantle-timestamp"]}.${body}`).digest("hex")}`;
      assert.equal(headers["x-vantle-signature"], expected);
      const event = JSON.parse(body);
      assert.equal(event.event, "task.completed");
      assert.equal(event.data.task.title, "Order #7");
    },
  ),
);
