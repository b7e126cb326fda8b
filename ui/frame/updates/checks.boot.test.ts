// @vitest-environment jsdom
// Which windows run the timed update checks: the main window only, not the quick panel, the mini
// timer or a team window; and the page's marks of how each window is drawn.
import { afterEach, describe, expect, it, vi } from "vitest";

afterEach(() => {
  vi.useRealTimers();
  window.location.hash = "";
  delete (window as { __VANTLE__?: unknown }).__VANTLE__;
  document.documentElement.className = "";
});

describe("timed update checks at boot", () => {
  // [name, fragment, drawn in software, painted whole for want of a compositor, checks]
  it.each([
    ["the main window checks once in its first 15 s", "", false, false, 1],
    ["the main window drawn in software checks once too", "", true, false, 1],
    ["the quick panel never checks", "#quick", false, false, 0],
    ["the mini timer drawn in software never checks", "#mini", true, false, 0],
    ["the quick panel painted whole never checks either", "#quick", false, true, 0],
    ["the mini timer painted whole never checks either", "#mini", true, true, 0],
    ["a team window never checks", "#team=7", false, false, 0],
  ])("%s", async (_name, hash, software, whole, checks) => {
    vi.resetModules();
    window.location.hash = hash;
    // The host's own page settings; the calls themselves never reach it here.
    (window as { __VANTLE__?: unknown }).__VANTLE__ = {
      label: "main",
      settings: { ...(software ? { drawing: "software" } : {}), ...(whole ? { transparent: "no" } : {}) },
      invoke: async () => null,
      listen: async () => () => {},
      emit: async () => {},
      emitTo: async () => {},
    };
    vi.useFakeTimers();
    const updates = await import("./updates.ts");
    const links = await import("../../core/links/index.ts");
    const asked: string[] = [];
    updates.updateDeps.set({
      inShell: true,
      log: () => {},
      onFocus: () => () => {},
      updater: async () => ({
        check: async () => {
          asked.push("check");
          return null;
        },
        downloadAndInstall: async () => {},
        onProgress: async () => () => {},
      }),
    });
    const { boot } = await import("../app/boot.tsx");
    await boot(null);
    await vi.advanceTimersByTimeAsync(15_000);
    expect(asked).toHaveLength(checks);
    const marks = document.documentElement.classList;
    expect(marks.contains("software-drawing")).toBe(software);
    expect(marks.contains("quick-window")).toBe(hash === "#quick" || hash === "#mini");
    expect(marks.contains("opaque-panel")).toBe(whole);
    links.resetAll();
  });
});
