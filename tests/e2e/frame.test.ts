// The main window in the real host: a person signs in to the stand-in hub and the page shows the
// main layout behind the loading gate.
import { afterAll, beforeAll, expect, it } from "vitest";
import { startHub } from "../e2e-browser/harness.mjs";
import { seedUsers, typeIntoScript, VantleApp, waitFor } from "./harness";

let app: VantleApp;
let hub: { url: string; close: () => Promise<void> };

beforeAll(async () => {
  hub = await startHub();
  await seedUsers(hub.url, [{ email: "ada@example.com", password: "analytical-engine", name: "Ada Lovelace" }]);
  app = await VantleApp.start();
});

afterAll(async () => {
  await app?.stop();
  await hub?.close();
});

it("signs in from the main window and shows the layout", async () => {
  await app.window("main");
  // Point the page at this run's hub, as a user who chose their own server would have.
  await app.run(
    `localStorage.setItem("vantle.auth", JSON.stringify({ state: { hubUrl: arguments[0], user: null }, version: 0 })); window.__oldPage = true; location.reload();`,
    hub.url,
  );
  await app.window("main");
  await waitFor("the sign-in form", async () =>
    (await app.run(`return !window.__oldPage && !!document.querySelector("input[type=password]")`)) ? true : undefined,
  );
  expect(await app.run(`return document.querySelector("input[autocomplete=url]")?.value`)).toBe(hub.url);
  // The host tells the page how it is drawn; drawn in software, the page leaves its backdrops unblurred.
  const drawing = await app.run<{ told: unknown; plain: boolean }>(
    `return { told: window.__VANTLE__.settings.drawing, plain: document.documentElement.classList.contains("software-drawing") }`,
  );
  expect(["software", "on-demand"]).toContain(drawing.told);
  expect(drawing.plain).toBe(drawing.told === "software");

  await app.run(`${typeIntoScript}
    typeInto("input[type=email]", "ada@example.com");
    typeInto("input[type=password]", "analytical-engine");
    [...document.querySelectorAll("button[type=submit]")].find((b) => b.textContent === "Sign in").click();`);

  await waitFor("the main layout", async () => ((await app.run(`return !!document.querySelector("nav[aria-label=Main]")`)) ? true : undefined), 30_000);
  const shown = (await app.run(`return {
    layout: document.querySelector("[data-layout]")?.getAttribute("data-layout"),
    entries: [...document.querySelectorAll("nav[aria-label=Main] button")].map((b) => b.textContent),
    user: document.body.textContent.includes("ada@example.com"),
  }`)) as { layout: string; entries: string[]; user: boolean };
  expect(shown.entries).toEqual(["Focus", "Board", "Team", "Ledger", "Stats", "Settings"]);
  expect(shown.user).toBe(true);
  expect(shown.layout).toBe("full");
});
