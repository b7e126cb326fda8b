// Stats in a real browser against the stand-in hub, at a fixed Wednesday: the week's columns and its
// boards, the week before, a month's cell opening its day with the day's sessions, and a report
// filter saved as a dashboard, read again after a reload and opened.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { hubApi, openPage, seedUsers, shots, signIn, startRun, withShot } from "./harness.mjs";

const now = Date.parse("2026-03-04T12:00:00Z");
const ada = { name: "Ada Lovelace", email: "ada@example.com", password: "analytical-1843" };
let run;
let page;
let api;

before(async () => {
  run = await startRun();
  const [seeded] = await seedUsers(run.hub, [ada]);
  api = hubApi(run.hub, seeded.token);
  await api("PUT", "/__test/clock", { now });
  const native = (await api("GET", "/connections")).body.data.find((c) => c.provider === "native").id;
  const acme = (await api("POST", `/connections/${native}/boards`, { name: "Acme site" })).body.data.id;
  const own = (await api("POST", `/connections/${native}/boards`, { name: "Own time" })).body.data.id;
  const on = (board, name, title, day, h, minutes) => ({
    connection_id: native,
    board_id: board,
    board_name: name,
    task_id: title,
    task_title: title,
    started_at: Date.parse(`2026-03-0${day}T${String(h).padStart(2, "0")}:00:00Z`),
    focus_seconds: minutes * 60,
  });
  const made = await api("POST", "/__test/sessions", {
    sessions: [
      // Monday to Wednesday of this week, and the Sunday before.
      on(acme, "Acme site", "Homepage", 2, 10, 90),
      on(acme, "Acme site", "Homepage", 3, 10, 60),
      on(acme, "Acme site", "Homepage", 4, 9, 45),
      on(own, "Own time", "Reading", 4, 10, 30),
      on(acme, "Acme site", "Homepage", 1, 10, 30),
    ],
  });
  assert.equal(made.status, 201);

  page = await openPage(run.browser.context, run.hub.url);
  await page.clock.setFixedTime(now);
});

after(() => run?.close());

async function signInToStats() {
  await signIn(page, ada);
  await page.getByRole("button", { name: "Stats" }).first().click({ timeout: 15_000 });
}

test(
  "a week's columns and boards, the week before and back, a month's day opened, and a dashboard saved",
  withShot(
    () => page,
    "stats",
    async () => {
      await page.goto(run.site.url);
      await signInToStats();

      // The week: seven columns, Wednesday's tooltip with its time, both boards by time.
      const columns = page.getByTestId("week-columns").getByRole("button");
      await columns.first().waitFor({ timeout: 15_000 });
      assert.equal(await columns.count(), 7);
      await page.getByRole("heading", { name: "This week" }).waitFor();
      await page.getByRole("button", { name: "Wed 4 Mar: 1h 15m tracked" }).waitFor();
      assert.equal(await page.getByRole("button", { name: "The week after" }).isDisabled(), true);
      await page.getByText("3h 45m", { exact: true }).waitFor();
      await page.getByText("Acme site").first().waitFor();
      await page.getByText("3h 15m · 3 entries").waitFor();
      await page.getByText("30m · 1 entry").waitFor();
      await page.screenshot({ path: join(shots, "stats-week.png") });
      // Every day's bar and its name stand on one baseline, Thursday to Sunday (no time) as Monday.
      const lines = await page
        .getByTestId("week-columns")
        .getByRole("button")
        .evaluateAll((days) =>
          days.map((day) => [day.querySelector("[data-testid=day-bar]").getBoundingClientRect().bottom, day.lastElementChild.getBoundingClientRect().bottom]),
        );
      assert.equal(lines.length, 7);
      assert.equal(new Set(lines.map(([bar]) => Math.round(bar))).size, 1, `the bars' bottoms: ${lines.map(([bar]) => bar).join(", ")}`);
      assert.equal(new Set(lines.map(([, name]) => Math.round(name))).size, 1, `the day names' bottoms: ${lines.map(([, name]) => name).join(", ")}`);

      // Wednesday selected: the figures and the day detail with its sessions.
      await page.getByRole("button", { name: "Wed 4 Mar: 1h 15m tracked" }).click();
      await page.getByTestId("day-sessions").getByText("Reading").waitFor();
      await page.getByText("Wed 4 Mar · show all").click();
      await page.getByTestId("day-detail").waitFor({ state: "detached" });

      // The week before, and back.
      await page.getByRole("button", { name: "The week before" }).click();
      await page.getByRole("heading", { name: "Week of 23 Feb" }).waitFor();
      await page.getByRole("button", { name: "This week" }).click();
      await page.getByRole("heading", { name: "This week" }).waitFor();

      // The month: the 3rd's cell opens that day.
      await page.getByRole("radio", { name: "Month" }).click();
      await page.getByRole("heading", { name: "This month" }).waitFor();
      await page.getByRole("button", { name: "Tue, 3 Mar: 1h" }).click();
      const detail = page.getByTestId("day-detail");
      await detail.getByText("Homepage").waitFor();
      await detail.getByText(/ to .* · Acme site/).waitFor();
      await page.getByText("Hotspots").waitFor();
      await page.screenshot({ path: join(shots, "stats-month.png"), fullPage: true });
      // Dashboards: this month's report narrowed to one board, saved, and opened again after a reload.
      await page.getByRole("radio", { name: "Dashboards" }).click();
      await page.getByTestId("report-line").getByText("1 Mar to 31 Mar · everything").waitFor();
      await page.getByTestId("report-headlines").getByText("4h 15m").waitFor();
      await page.getByRole("button", { name: "Boards" }).click();
      await page.getByRole("menuitemcheckbox", { name: "Own time" }).click();
      await page.keyboard.press("Escape");
      await page.getByTestId("report-line").getByText("1 Mar to 31 Mar · 1 board").waitFor();
      await page.getByTestId("report-headlines").getByText("30m", { exact: true }).waitFor();
      await page.getByRole("button", { name: "Save as dashboard" }).click();
      await page.getByPlaceholder("Name, e.g. Tiling jobs").fill("Own time only");
      await page.getByRole("button", { name: "Save", exact: true }).click();
      await page.getByText("“Own time only” saved. It is in the list to open again.").waitFor();
      await page.screenshot({ path: join(shots, "stats-dashboards.png"), fullPage: true });

      // A fresh page keeps no sign-in outside the app's own window: sign in again and read it from the hub.
      await page.reload();
      await signInToStats();
      await page.getByRole("radio", { name: "Dashboards" }).click();
      await page.getByRole("button", { name: "Own time only" }).click();
      await page.getByTestId("report-line").getByText("1 Mar to 31 Mar · 1 board").waitFor();
      await page.getByTestId("report-headlines").getByText("30m", { exact: true }).waitFor();
      await page.getByRole("button", { name: "Delete Own time only" }).waitFor();
    },
  ),
);
