// Sprints and followed columns in a real browser against the stand-in hub, with a second window of
// the same account: three picked cards become a sprint, a skip and two completions move it on (the
// second window's sidebar following live), it ends with the receipt "Sprint done"; then following a
// column makes a card created there join the queue by itself; last, an inbox column is lined up and
// left with "Start when ready": once its conversations are checked, the first waiting one starts.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hubApi, openPage, seedUsers, shots, signIn, startRun, until, withShot } from "./harness.mjs";

const ada = { name: "Ada Lovelace", email: "ada@example.com", password: "analytical-engine" };
let run;
let page;
let second;
let asAda;
let userId;
let B;

const api = async (method, path, body) => (await asAda(method, path, body)).body;

before(async () => {
  run = await startRun();
  page = await openPage(run.browser.context, run.hub.url);
  const [seeded] = await seedUsers(run.hub, [ada]);
  asAda = hubApi(run.hub, seeded.token);
  userId = seeded.id;
  const connection = (await api("GET", "/connections")).data[0].id;
  const board = (await api("POST", `/connections/${connection}/boards`, { name: "Launch" })).data;
  B = `/connections/${connection}/boards/${encodeURIComponent(board.id)}`;
  for (const title of ["Write brief", "Call Sam", "Draft quote"]) await api("POST", `${B}/tasks`, { title, column_id: "todo" });

  await signIn(page, ada, { url: run.site.url, layout: true });
  await answerFirstRun(page);
  // The same account in a second window of the same browser.
  second = await openPage(run.browser.context, null, { label: "second window error" });
  await second.goto(run.site.url);
  // Outside the desktop shell the token is not shared between windows: sign in there too.
  const email = second.getByLabel("Email");
  await Promise.race([email.waitFor({ timeout: 15_000 }), second.getByRole("navigation", { name: "Main" }).waitFor({ timeout: 15_000 })]);
  if (await email.count()) await signIn(second, ada);
  await second.getByRole("navigation", { name: "Main" }).waitFor({ timeout: 15_000 });
  await answerFirstRun(second);
});

/** A new account is asked once how it works; the default answer is fine here. */
async function answerFirstRun(p) {
  const question = p.getByRole("dialog", { name: "How do you work?" });
  await question
    .getByRole("button", { name: "Continue" })
    .click({ timeout: 5_000 })
    .catch(() => {});
  await question.waitFor({ state: "detached", timeout: 5_000 }).catch(() => {});
}

after(() => run?.close());

const card = (title) => page.locator("[data-card]").filter({ hasText: title }).first();
const bar = (p) => p.getByTestId("sprint-bar");

test(
  "a sprint through picked cards moves on live in the second window and ends with its receipt",
  withShot(
    () => ({ "": page, second }),
    "sprint",
    async () => {
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Board" }).click();
      await card("Call Sam").waitFor();
      const mod = process.platform === "darwin" ? "Meta" : "Control";
      for (const title of ["Call Sam", "Write brief", "Draft quote"]) await card(title).click({ modifiers: [mod] });
      await page.getByRole("toolbar", { name: "3 picked" }).getByRole("button", { name: "Sprint", exact: true }).click();

      await bar(page).getByText("Sprint · 1 of 3").waitFor();
      await page.getByText("Sprint: 3 cards, starting with “Call Sam”.").waitFor();
      assert.equal((await api("GET", "/sessions/active")).data?.task_title, "Call Sam");
      await bar(second).getByText("Sprint · 1 of 3").waitFor({ timeout: 15_000 });
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Board" }).click();
      await until(async () => (await card("Call Sam").getAttribute("class"))?.includes("sprint-card-on"), "the glow of the card on");
      await page.screenshot({ path: join(shots, "sprint-bar.png") });

      // Skip: the next card starts; the second window follows.
      await bar(page).getByRole("button", { name: "Skip" }).click();
      await bar(page).getByText("Sprint · 2 of 3").waitFor();
      await until(async () => (await api("GET", "/sessions/active")).data?.task_title === "Write brief", "the timer on Write brief");
      await bar(second).getByText("Write brief").waitFor({ timeout: 15_000 });

      // The window lists the cards with their states.
      await bar(page).getByRole("button", { name: "See the sprint's cards" }).click();
      const window = page.getByRole("dialog", { name: "Your sprint" });
      await window.getByText("· skipped").waitFor();
      await window.getByText("· on it now").waitFor();
      await page.screenshot({ path: join(shots, "sprint-window.png") });
      // A card's title opens it in the tray, walking the sprint.
      await window.getByRole("button", { name: "Write brief" }).click();
      await page.getByText("Sprint · 2 of 3").last().waitFor();
      const walkBack = page.getByRole("button", { name: "Previous card (up arrow)" });
      await walkBack.click();
      // The skipped card before it offers to skip to it while the card on runs.
      await page.getByText("Sprint · 1 of 3").last().waitFor();
      await page.getByRole("button", { name: "Skip to this" }).waitFor();
      await walkBack.locator("xpath=../following-sibling::button[@aria-label='Close']").click();
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Board" }).click();

      // Completing the card on turns the next on; the chooser goes back to the sprint.
      await card("Write brief").hover();
      await card("Write brief").getByRole("button", { name: "Complete" }).click();
      await page.getByRole("button", { name: "next: Draft quote" }).click({ timeout: 15_000 });
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Board" }).click();
      await until(async () => (await api("GET", "/sessions/active")).data?.task_title === "Draft quote", "the timer on Draft quote");
      await bar(second).getByText("Sprint · 3 of 3").waitFor({ timeout: 15_000 });

      // Completing the last card ends the sprint: the receipt here, no bar in either window.
      await card("Draft quote").hover();
      await card("Draft quote").getByRole("button", { name: "Complete" }).click();
      const receipt = page.getByRole("dialog", { name: "Sprint done" });
      await receipt.waitFor({ timeout: 15_000 });
      await receipt.getByText("2 of 3 cards done in").waitFor();
      await receipt.getByText("· skipped").waitFor();
      await page.screenshot({ path: join(shots, "sprint-receipt.png") });
      await receipt.getByRole("button", { name: "Done" }).click();
      await bar(second).waitFor({ state: "detached", timeout: 15_000 });
      assert.equal(await bar(page).count(), 0);
      assert.equal((await api("GET", "/me/sprint")).sprint, null);
    },
  ),
);

test(
  "a followed column adds a card created there to the queue",
  withShot(
    () => ({ "": page, second }),
    "follow",
    async () => {
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Board" }).click();
      const header = page.getByTestId("column-follow").first();
      await header.click();
      await page.getByText("Following To do on Launch.").waitFor();
      await api("POST", `${B}/tasks`, { title: "Fresh lead", column_id: "todo" });
      // The board's list arrives again (a live update or the minute's poll) and the card joins.
      await until(async () => (await api("GET", "/me/queue")).data.some((c) => c.task_title === "Fresh lead"), "the new card in the queue");
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Focus" }).click();
      await page.getByTestId("queue-button").click();
      const window = page.getByRole("dialog", { name: "Your queue" });
      await window.getByTestId("follow-row").getByText("To do").waitFor();
      await window.getByText("Fresh lead").waitFor();
      await page.screenshot({ path: join(shots, "follow-queue.png") });
    },
  ),
);

test(
  "an inbox column left with Start when ready starts its first waiting conversation once checked",
  withShot(
    () => ({ "": page, second }),
    "lining-up",
    async () => {
      // A Missive inbox of three conversations: the newest is answered (its latest message is ours).
      const ago = (minutes) => new Date(Date.now() - minutes * 60_000).toISOString();
      const made = (
        await asAda("POST", "/__test/boards", {
          user_id: userId,
          provider: "missive",
          name: "Missive",
          boards: [
            {
              id: "support",
              name: "Support",
              columns: [
                { id: "inbox", name: "Inbox", kind: "todo", color: null },
                { id: "closed", name: "Closed", kind: "done", color: null },
              ],
              settings: { creatable: false },
              tasks: [
                { id: "refund", title: "Refund please", updated_at: ago(90) },
                { id: "invoice", title: "Invoice question", updated_at: ago(60) },
                { id: "thanks", title: "Thanks a lot", updated_at: ago(30) },
              ],
            },
          ],
        })
      ).body;
      const connection = made.data.connection_id;
      const them = { name: "Sam Smith", address: "sam@smiths.example" };
      const seeded = await asAda("PUT", `/__test/threads/${connection}/support/thanks`, {
        messages: [
          { id: "q", at: ago(40), ours: false, author: null, from: them, text: "Got it, thanks!" },
          { id: "a", at: ago(30), ours: true, author: "Ada Lovelace", from: { name: "Ada", address: "ada@example.com" }, text: "Glad to help." },
        ],
        reply: { to: [them] },
      });
      assert.equal(seeded.status, 204);
      const queuedBefore = (await api("GET", "/me/queue")).data.map((c) => c.task_title);
      assert.equal((await api("GET", "/sessions/active")).data, null);

      // The reply checks wait until the dialog has been left with "Start when ready".
      const held = [];
      await page.route("**/latest", (route) => void held.push(route));
      // The page learns of the new connection on a fresh start (outside the desktop shell that means signing in again).
      await page.reload();
      await signIn(page, ada, { layout: true });
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Board" }).click();
      await page.getByRole("button", { name: "Launch" }).first().click();
      await page.getByRole("menu", { name: "Launch" }).getByRole("menuitemcheckbox", { name: "Support" }).click();
      // An inbox board opens as a list; its "Queue all" lines up the first open column.
      await page.getByRole("button", { name: "Queue all 3" }).click();

      const lining = page.getByRole("dialog", { name: "Lining up your queue" });
      await lining.getByText("Checking which conversations in Support are waiting on a reply. The first one starts as soon as this is done.").waitFor();
      await until(async () => held.length === 3, "the three reply checks");
      // The picture once the dialog has faded in.
      await lining.evaluate(
        (node) =>
          new Promise((done) => {
            const look = () => (getComputedStyle(node.parentElement).opacity === "1" ? done(null) : requestAnimationFrame(look));
            look();
          }),
      );
      await page.screenshot({ path: join(shots, "lining-up.png") });
      await lining.getByRole("button", { name: "Start when ready" }).click();
      await lining.waitFor({ state: "detached" });
      await page.getByText("Your queue starts by itself once Support is checked.").waitFor();
      for (const route of held.splice(0)) await route.continue();
      await page.unroute("**/latest");

      // Once checked, the oldest waiting conversation runs and the other waits first in the queue, before
      // what was queued already; no question is asked.
      await page.getByText("Queue started: " + (queuedBefore.length + 1) + " more after this one.").waitFor({ timeout: 15_000 });
      assert.equal((await api("GET", "/sessions/active")).data?.task_title, "Refund please");
      assert.deepEqual(
        (await api("GET", "/me/queue")).data.map((c) => c.task_title),
        ["Invoice question", ...queuedBefore],
      );
      assert.equal(await page.getByRole("alertdialog").count(), 0);
      await page.screenshot({ path: join(shots, "lining-up-started.png") });
    },
  ),
);
