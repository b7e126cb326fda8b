// The main window paints, and draws its page's own first render, before the hidden panels' pages start
// loading. Closing the main window hides it and the app keeps running; `show_main_window` from another
// window brings it back.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { VantleApp, waitFor } from "./harness";

let app: VantleApp;

beforeAll(async () => {
  // The start-up marks go to the app's output, where the order of start-up can be read.
  app = await VantleApp.start({ env: { VANTLE_START_TIMES: "1" } });
});

afterAll(async () => {
  await app?.stop();
});

async function mainVisible(): Promise<boolean> {
  await app.window("main");
  const reply = await app.invoke("plugin:window|is_visible");
  expect(reply.ok).toBe(true);
  return reply.value as boolean;
}

describe("start-up", () => {
  it("paints the main window before the hidden panels' pages start loading", async () => {
    await app.window("main");
    // The instant the main page first painted something, in ms since 1970.
    const painted = await waitFor(
      "the main page's first paint",
      async () =>
        (await app.run<number | null>(`
        const paint = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint");
        return paint ? performance.timeOrigin + paint.startTime : null;`)) ?? undefined,
    );
    // Its first paint is the loading bar index.html carries; the panels wait for the page's own render.
    const drawn = await waitFor(
      "the main page's own first frame",
      async () =>
        (await app.run<number | null>(`
        const mark = performance.getEntriesByName("vantle:drawn")[0];
        return mark ? performance.timeOrigin + mark.startTime : null;`)) ?? undefined,
    );
    expect(drawn).toBeGreaterThanOrEqual(painted);
    for (const label of ["quick", "mini"]) {
      await app.window(label);
      const started = await app.run<number>("return performance.timeOrigin");
      expect(started, `${label} started loading before main painted`).toBeGreaterThanOrEqual(painted);
      expect(started, `${label} started loading before main drew its own first frame`).toBeGreaterThanOrEqual(drawn);
    }
    // Let go by the page's own report of its paint, not by a fallback timer.
    const marks = app
      .log()
      .split("\n")
      .map((line) => /^vantle: start \+\d+ (.*)$/.exec(line)?.[1])
      .filter((m): m is string => !!m);
    expect(marks).toContain("first paint main");
    expect(marks.indexOf("hidden pages load")).toBe(marks.indexOf("first paint main") + 1);
    expect(marks.indexOf("load started quick")).toBeGreaterThan(marks.indexOf("hidden pages load"));
    expect(marks.indexOf("load started main")).toBeLessThan(marks.indexOf("first paint main"));
  });
});

describe("the main window", () => {
  it("hides on close, keeps its page, and comes back through show_main_window", async () => {
    expect(await mainVisible()).toBe(true);
    await app.run("window.__kept = 'still here'; window.close(); return true;");
    await waitFor("the main window to hide", async () => ((await mainVisible()) ? undefined : true));

    // Another window's page still reaches the host while the main window is hidden.
    await app.window("quick");
    expect(await app.invoke("show_main_window")).toEqual({ ok: true, value: null });

    await waitFor("the main window to come back", async () => ((await mainVisible()) ? true : undefined));
    expect(await app.invoke("plugin:window|is_minimized")).toEqual({ ok: true, value: false });
    // The same page, not a fresh load.
    expect(await app.run("return window.__kept")).toBe("still here");
  });
});
