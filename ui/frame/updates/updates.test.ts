// @vitest-environment jsdom
// The update flow over a recording updater plug-in: one check at a time, its phases, what a failure
// shows, the timed checks and the restart's fallbacks.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { UpdateInfo, UpdateProgress } from "../../core/bridge/plugins/updater.ts";
import { aboutLine, progressShare } from "./model/about.ts";
import { useUpdaterStatus, type UpdaterStatus } from "./store.ts";
import {
  checkEveryMs,
  checkForUpdates,
  firstCheckMs,
  recheckAfterMs,
  restartToUpdate,
  updateDeps,
  startUpdateChecks,
  updateErrorText,
  type UpdaterPlugin,
} from "./updates.ts";
import { resetAll } from "../../core/links/index.ts";

/** An updater whose answers a test releases by hand, recording each call. */
function fakeUpdater() {
  const log: string[] = [];
  const checks: Array<{ resolve: (u: UpdateInfo | null) => void; reject: (e: unknown) => void }> = [];
  const installs: Array<{ resolve: () => void; reject: (e: unknown) => void }> = [];
  let progress: ((p: UpdateProgress) => void) | null = null;
  const plugin: UpdaterPlugin = {
    check: () => {
      log.push("check");
      return new Promise((resolve, reject) => checks.push({ resolve, reject }));
    },
    downloadAndInstall: () => {
      log.push("install");
      return new Promise((resolve, reject) => installs.push({ resolve, reject }));
    },
    onProgress: async (cb) => {
      progress = cb;
      return () => {
        progress = null;
        log.push("progress off");
      };
    },
  };
  return { plugin, log, checks, installs, progress: (p: UpdateProgress) => progress?.(p) };
}

const update = (version = "0.19.0", body: string | null = "Faster boards."): UpdateInfo => ({
  version,
  currentVersion: "0.18.3",
  date: null,
  body,
});
const state = () => useUpdaterStatus.getState();
const flush = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
};

let fake: ReturnType<typeof fakeUpdater>;
let logged: unknown[][];

beforeEach(() => {
  resetAll();
  fake = fakeUpdater();
  logged = [];
  updateDeps.set({ inShell: true, updater: async () => fake.plugin, log: (...args) => logged.push(args), onFocus: () => () => {} });
});
afterEach(() => {
  resetAll();
  vi.useRealTimers();
});

describe("checkForUpdates", () => {
  it("goes checking → downloading with the version and notes, follows the progress, then ready", async () => {
    const done = checkForUpdates();
    await flush();
    expect(state()).toMatchObject({ phase: "checking", error: null });
    fake.checks[0]!.resolve(update());
    await flush();
    expect(state()).toMatchObject({ phase: "downloading", version: "0.19.0", notes: "Faster boards." });
    fake.progress({ received: 50, total: 200 });
    expect(progressShare(state().progress)).toBe(0.25);
    fake.installs[0]!.resolve();
    await done;
    expect(state()).toMatchObject({ phase: "ready", version: "0.19.0", progress: null });
    expect(fake.log).toEqual(["check", "install", "progress off"]);
  });

  it("answers current with nothing to fetch, clearing an earlier version", async () => {
    useUpdaterStatus.setState({ phase: "error", version: "0.1.0", notes: "x", error: "boom" });
    const done = checkForUpdates();
    await flush();
    fake.checks[0]!.resolve(null);
    await done;
    expect(state()).toMatchObject({ phase: "current", version: null, notes: null, error: null });
    expect(fake.log).toEqual(["check"]);
  });

  it("shares one running check between concurrent calls", async () => {
    const a = checkForUpdates();
    const b = checkForUpdates(true);
    expect(b).toBe(a);
    await flush();
    fake.checks[0]!.resolve(null);
    await Promise.all([a, b]);
    expect(fake.log).toEqual(["check"]);
    // Once it ends, the next call checks again.
    const c = checkForUpdates();
    await flush();
    fake.checks[1]!.resolve(null);
    await c;
    expect(fake.log).toEqual(["check", "check"]);
  });

  it.each([
    ["an automatic check stays silent", false, false, { phase: "idle", error: null, version: null }],
    ["a user-started check shows the error", true, false, { phase: "error", error: "feed answered 500", version: null }],
    ["a user-started call joining an automatic one shows its failure", false, true, { phase: "error", error: "feed answered 500", version: null }],
  ] as const)("%s", async (_name, userStarted, joinLater, expected) => {
    const done = checkForUpdates(userStarted);
    await flush();
    if (joinLater) void checkForUpdates(true);
    fake.checks[0]!.reject("feed answered 500");
    await done;
    expect(state()).toMatchObject(expected as Partial<UpdaterStatus>);
    expect(logged).toEqual([["[updater]", "feed answered 500"]]);
  });

  it("clears the user-started mark when its check ends, so a later automatic failure stays silent", async () => {
    const first = checkForUpdates(true);
    await flush();
    fake.checks[0]!.reject(new Error("no network"));
    await first;
    expect(state()).toMatchObject({ phase: "error", error: "no network" });
    const second = checkForUpdates();
    await flush();
    expect(state().phase).toBe("checking");
    fake.checks[1]!.reject(new Error("no network"));
    await second;
    expect(state().phase).toBe("idle");
  });

  it("reports a refused download of a user-started check and drops the version", async () => {
    const done = checkForUpdates(true);
    await flush();
    fake.checks[0]!.resolve(update());
    await flush();
    fake.installs[0]!.reject("The update’s signature does not match Vantle’s key, so it was not installed.");
    await done;
    expect(state()).toMatchObject({
      phase: "error",
      version: null,
      notes: null,
      error: "The update’s signature does not match Vantle’s key, so it was not installed.",
    });
    expect(fake.log).toContain("progress off");
  });

  it("does nothing once ready, and nothing outside the desktop shell", async () => {
    useUpdaterStatus.setState({ phase: "ready", version: "0.19.0" });
    await checkForUpdates(true);
    expect(fake.log).toEqual([]);
    useUpdaterStatus.setState({ phase: "idle" });
    updateDeps.set({ inShell: false, updater: async () => fake.plugin });
    await checkForUpdates(true);
    expect(fake.log).toEqual([]);
    expect(state().phase).toBe("idle");
  });

  it("keeps an empty release body as no notes", async () => {
    const done = checkForUpdates();
    await flush();
    fake.checks[0]!.resolve(update("1.0.0", ""));
    await flush();
    expect(state().notes).toBeNull();
    fake.installs[0]!.resolve();
    await done;
  });
});

describe("updateErrorText", () => {
  it.each([
    [new Error("cut short"), "cut short"],
    ["The feed answered 500.", "The feed answered 500."],
    [new Error(""), "Something went wrong."],
    ["", "Something went wrong."],
    [null, "Something went wrong."],
    [{ message: "not an Error" }, "Something went wrong."],
    [42, "Something went wrong."],
  ])("%o reads %j", (error, text) => {
    expect(updateErrorText(error)).toBe(text);
  });
});

describe("startUpdateChecks", () => {
  function answerEveryCheck() {
    // Every check finds nothing, at once.
    fake.plugin.check = async () => {
      fake.log.push("check");
      return null;
    };
  }

  it("checks 15 s after the start, then every 30 minutes, and starts once per window", async () => {
    vi.useFakeTimers();
    answerEveryCheck();
    startUpdateChecks();
    startUpdateChecks();
    await vi.advanceTimersByTimeAsync(firstCheckMs - 1);
    expect(fake.log).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.log).toEqual(["check"]);
    await vi.advanceTimersByTimeAsync(checkEveryMs - firstCheckMs);
    expect(fake.log).toEqual(["check", "check"]);
    await vi.advanceTimersByTimeAsync(checkEveryMs);
    expect(fake.log).toEqual(["check", "check", "check"]);
  });

  it("checks on focus only when the last check started at least 10 minutes ago", async () => {
    vi.useFakeTimers();
    answerEveryCheck();
    let focus: (focused: boolean) => void = () => {};
    updateDeps.set({ inShell: true, updater: async () => fake.plugin, log: () => {}, onFocus: (cb) => ((focus = cb), () => {}) });
    startUpdateChecks();
    focus(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.log).toEqual([]); // the first check is still on its way
    await vi.advanceTimersByTimeAsync(firstCheckMs);
    expect(fake.log).toEqual(["check"]);
    await vi.advanceTimersByTimeAsync(recheckAfterMs - 1);
    focus(true);
    window.dispatchEvent(new Event("focus"));
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.log).toEqual(["check"]);
    await vi.advanceTimersByTimeAsync(1);
    focus(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.log).toEqual(["check"]);
    document.dispatchEvent(new Event("visibilitychange"));
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.log).toEqual(["check", "check"]);
    focus(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.log).toEqual(["check", "check"]);
  });

  it("runs no checks after an update is ready, and none outside the shell", async () => {
    vi.useFakeTimers();
    answerEveryCheck();
    useUpdaterStatus.setState({ phase: "ready", version: "0.19.0" });
    startUpdateChecks();
    await vi.advanceTimersByTimeAsync(2 * checkEveryMs);
    expect(fake.log).toEqual([]);
    resetAll();
    updateDeps.set({ inShell: false, updater: async () => fake.plugin });
    startUpdateChecks();
    await vi.advanceTimersByTimeAsync(2 * checkEveryMs);
    expect(fake.log).toEqual([]);
  });

  it("asks nothing in a build with no update feed, neither timed nor asked by the user", async () => {
    vi.useFakeTimers();
    answerEveryCheck();
    updateDeps.set({ inShell: true, updates: false, updater: async () => fake.plugin, onFocus: () => () => {} });
    startUpdateChecks();
    await vi.advanceTimersByTimeAsync(2 * checkEveryMs);
    await checkForUpdates(true);
    expect(fake.log).toEqual([]);
    expect(state().phase).toBe("idle");
  });
});

describe("restartToUpdate", () => {
  it.each([
    ["relaunches from the app folder", true, true, ["relaunch"], false],
    ["falls back to the plug-in's restart", false, true, ["relaunch", "restart"], false],
    ["tells the user when both fail", false, false, ["relaunch", "restart"], true],
  ])("%s", async (_name, relaunchWorks, restartWorks, calls, told) => {
    const sent: string[] = [];
    const failures: unknown[] = [];
    updateDeps.set({
      inShell: true,
      log: () => {},
      relaunch: async () => {
        sent.push("relaunch");
        if (!relaunchWorks) throw "Vantle could not work out where it is installed.";
      },
      processRestart: async () => {
        sent.push("restart");
        if (!restartWorks) throw new Error("no");
      },
    });
    await restartToUpdate((e) => failures.push(e));
    expect(sent).toEqual(calls);
    expect(failures.length > 0).toBe(told);
  });

  it("does nothing outside the shell", async () => {
    const relaunch = vi.fn(async () => {});
    updateDeps.set({ inShell: false, relaunch });
    await restartToUpdate();
    expect(relaunch).not.toHaveBeenCalled();
  });
});

describe("aboutLine", () => {
  const at = (phase: UpdaterStatus["phase"], extra: Partial<UpdaterStatus> = {}) => ({ phase, version: null, error: null, ...extra });
  it.each([
    [false, at("ready", { version: "1.0.0" }), "Updates are installed by the packaged app.", false, "check", false],
    [true, at("idle"), "Vantle checks for updates by itself and installs them in the background.", false, "check", false],
    [true, at("checking"), "Checking for updates…", false, "check", true],
    [true, at("current"), "You’re up to date", false, "check", false],
    [true, at("downloading", { version: "0.19.0" }), "Downloading 0.19.0…", false, "check", true],
    [true, at("ready", { version: "0.19.0" }), "Ready — restart to finish", false, "restart", false],
    [true, at("error", { error: "The feed answered 500." }), "Couldn’t check for updates. The feed answered 500.", true, "check", false],
  ] as const)("in shell %s, %o: %s", (inShell, status, text, danger, action, busy) => {
    expect(aboutLine(inShell, status)).toEqual({ text, danger, action, busy });
  });

  it.each([
    ["in the shell", true, "This build of Vantle has no update feed, so it does not update itself: install a newer build to update it."],
    ["outside it", false, "Updates are installed by the packaged app."],
  ])("says what a build with no update feed does, %s", (_where, inShell, text) => {
    expect(aboutLine(inShell, at("idle"), false)).toEqual({ text, danger: false, action: "check", busy: false });
  });

  it.each([
    [null, null],
    [{ received: 5, total: null }, null],
    [{ received: 5, total: 0 }, null],
    [{ received: 0, total: 10 }, 0],
    [{ received: 15, total: 10 }, 1],
  ])("progress %o is %o", (progress, share) => {
    expect(progressShare(progress)).toBe(share);
  });
});
