// @vitest-environment jsdom
// The bridge inside the desktop shell, against a stand-in for the framework's injected runtime.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeRuntime, settle, type FakeRuntime } from "./test/fakeRuntime";

type Bridge = typeof import("./desktopBridge");

let host: FakeRuntime;
let bridge: Bridge;

async function loadBridge(hash = ""): Promise<Bridge> {
  vi.resetModules();
  window.location.hash = hash;
  return import("./desktopBridge");
}

beforeEach(async () => {
  host = fakeRuntime();
  (window as unknown as { __VANTLE__?: unknown }).__VANTLE__ = host;
  bridge = await loadBridge();
});

afterEach(() => {
  delete (window as unknown as { __VANTLE__?: unknown }).__VANTLE__;
  window.location.hash = "";
});

const fail = (text: string) => () => {
  throw text;
};

describe("window kind and shell flag", () => {
  it("knows it runs in the desktop shell", () => {
    expect(bridge.inDesktopShell).toBe(true);
  });

  it.each([
    ["", false, false, null],
    ["#quick", true, false, null],
    ["#mini", false, true, null],
    ["#team=12", false, false, 12],
    ["#team=12a", false, false, null],
    ["#team=", false, false, null],
    ["#quick2", false, false, null],
  ])("reads the fragment %j", async (hash, quick, mini, team) => {
    const b = await loadBridge(hash);
    expect([b.isQuickWindow, b.isMiniWindow, b.teamWindowSpace, b.isTeamWindow]).toEqual([quick, mini, team, team !== null]);
  });
});

describe("a window the host could not make see-through", () => {
  // The host tells a window meant to be transparent whether it is; every other window hears nothing.
  it.each([
    ["nothing said (a window that is not transparent)", undefined, true],
    ["see-through", { transparent: "yes" }, true],
    ["painted whole, for want of a compositor", { transparent: "no" }, false],
    ["an answer of another kind", { transparent: false }, true],
  ])("%s", async (_name, settings, seeThrough) => {
    (host as { settings?: unknown }).settings = settings;
    const b = await loadBridge("#mini");
    expect(b.windowSeeThrough).toBe(seeThrough);
  });
});

describe("sending on change only", () => {
  it("sends setTiming once for the same value, and again after a failed send", async () => {
    bridge.setTiming(true);
    bridge.setTiming(true);
    await settle();
    expect(host.sent()).toEqual([["set_timing", { active: true }]]);

    host.answer("set_timing", fail("menu bar gone"));
    bridge.setTiming(false);
    await settle();
    host.answer("set_timing", () => null);
    bridge.setTiming(false);
    await settle();
    expect(host.sent().map(([, a]) => a)).toEqual([{ active: true }, { active: false }, { active: false }]);
  });

  it("sends a tray state equal in content to the last one only once, with camelCase keys", async () => {
    await bridge.setTrayState({ title: "12:00", toggle_label: "Pause", toggle_enabled: true, stop_enabled: true });
    await bridge.setTrayState({ stop_enabled: true, toggle_enabled: true, toggle_label: "Pause", title: "12:00" });
    expect(host.sent()).toEqual([["set_tray_state", { title: "12:00", toggleLabel: "Pause", toggleEnabled: true, stopEnabled: true }]]);
  });

  it("sends the states to come with the state, each with its delay, and compares them too", async () => {
    const state = { title: "● 24:59", toggle_label: "Pause (interruption)", toggle_enabled: true, stop_enabled: true };
    const next = [
      { ...state, title: "● 24:58", after: 1000 },
      { ...state, title: "❚❚ 00:00", toggle_label: "Resume", after: 1500 },
    ];
    await bridge.setTrayState(state, next);
    await bridge.setTrayState(
      state,
      next.map((s) => ({ ...s })),
    );
    await bridge.setTrayState(state, next.slice(0, 1));
    await bridge.setTrayState(state);
    expect(host.sent()).toEqual([
      [
        "set_tray_state",
        {
          title: "● 24:59",
          toggleLabel: "Pause (interruption)",
          toggleEnabled: true,
          stopEnabled: true,
          next: [
            { after: 1000, title: "● 24:58", toggleLabel: "Pause (interruption)", toggleEnabled: true, stopEnabled: true },
            { after: 1500, title: "❚❚ 00:00", toggleLabel: "Resume", toggleEnabled: true, stopEnabled: true },
          ],
        },
      ],
      ["set_tray_state", expect.objectContaining({ next: [expect.objectContaining({ after: 1000 })] })],
      ["set_tray_state", { title: "● 24:59", toggleLabel: "Pause (interruption)", toggleEnabled: true, stopEnabled: true }],
    ]);
  });

  it("repeats a tray state whose send failed, and sends two quick different states in call order", async () => {
    const state = { title: "", toggle_label: "Start", toggle_enabled: false, stop_enabled: false };
    host.answer("set_tray_state", fail("no tray"));
    await expect(bridge.setTrayState(state)).resolves.toBe(false);
    host.answer("set_tray_state", () => null);
    await expect(bridge.setTrayState(state)).resolves.toBe(true);
    const a = bridge.setTrayState({ ...state, title: "0:01" });
    const b = bridge.setTrayState({ ...state, title: "0:02" });
    await Promise.all([a, b]);
    expect(host.sent().map(([, args]) => args?.title)).toEqual(["", "", "0:01", "0:02"]);
  });

  it("sets the same cursor icon once", async () => {
    bridge.windowCursor("grab");
    bridge.windowCursor("grab");
    bridge.windowCursor("default");
    await settle();
    expect(host.sent()).toEqual([
      ["plugin:window|set_cursor_icon", { value: "grab" }],
      ["plugin:window|set_cursor_icon", { value: "default" }],
    ]);
  });
});

describe("systemIdleSeconds", () => {
  it.each([
    [42, 42],
    [0, 0],
    [-1, null],
    ["5", null],
    [Infinity, null],
    [NaN, null],
    [null, null],
  ])("answers %j from the host as %j", async (answer, expected) => {
    host.answer("system_idle_seconds", () => answer);
    await expect(bridge.systemIdleSeconds()).resolves.toBe(expected);
  });

  it("answers null when the host fails", async () => {
    host.answer("system_idle_seconds", fail("no X server"));
    await expect(bridge.systemIdleSeconds()).resolves.toBeNull();
  });
});

describe("listening", () => {
  it("passes on only the toggle and stop tray actions", async () => {
    const got: string[] = [];
    bridge.onTrayAction((a) => got.push(a));
    await settle();
    for (const payload of ["toggle", "pause", "stop", null, 1]) host.deliver("tray-action", payload);
    expect(got).toEqual(["toggle", "stop"]);
  });

  it("removes a listener stopped before its registration completed", async () => {
    const remove = vi.fn();
    let finish!: () => void;
    host.listen.mockImplementationOnce(() => new Promise((resolve) => (finish = () => resolve(remove))));
    const stop = bridge.onAppEvent("quick-acted", () => {});
    stop();
    finish();
    await settle();
    expect(remove).toHaveBeenCalledTimes(1);
    stop();
    expect(remove).toHaveBeenCalledTimes(1);
  });

  it("stops delivering after stop, and stopping twice does no harm", async () => {
    const seen: unknown[] = [];
    const stop = bridge.onBus("mini-state", (p) => seen.push(p));
    await settle();
    host.deliver("mini-state", { phase: "focus" });
    stop();
    stop();
    host.deliver("mini-state", { phase: "break" });
    expect(seen).toEqual([{ phase: "focus" }]);
    expect(host.listeners("mini-state")).toBe(0);
  });

  it("answers a stop function that does nothing when registration fails", async () => {
    host.listen.mockRejectedValueOnce("event plug-in refused");
    const stop = bridge.onAppEvent("quick-shown", () => {});
    await settle();
    expect(() => stop()).not.toThrow();
  });

  it("calls back app events without arguments and window focus with true or false", async () => {
    const app = vi.fn();
    const focus: boolean[] = [];
    const hidden = vi.fn();
    bridge.onAppEvent("quick-shown", app);
    bridge.onWindowFocus((f) => focus.push(f));
    bridge.onWindowHidden(hidden);
    await settle();
    host.deliver("quick-shown", { ignored: true });
    host.deliver("vantle://blur");
    host.deliver("vantle://focus");
    host.deliver("vantle://close-requested");
    expect(app).toHaveBeenCalledWith();
    expect(focus).toEqual([false, true]);
    expect(hidden).toHaveBeenCalledTimes(1);
  });
});

describe("emitting", () => {
  it("emits app events without payload and bus messages with theirs, swallowing failures", async () => {
    await bridge.emitAppEvent("quick-acted");
    await bridge.emitBus("mini-action", { kind: "pause" });
    await bridge.emitBus("mini-hello");
    expect(host.emit.mock.calls).toEqual([["quick-acted"], ["mini-action", { kind: "pause" }], ["mini-hello", null]]);
    host.emit.mockRejectedValue("no such window");
    await expect(bridge.emitAppEvent("x")).resolves.toBeUndefined();
    await expect(bridge.emitBus("x", 1)).resolves.toBeUndefined();
  });
});

describe("panels and windows", () => {
  it.each([
    ["toggleQuickPanel", "toggle_quick"],
    ["closeQuickPanel", "close_quick"],
    ["showMainWindow", "show_main_window"],
    ["closeMiniTimer", "close_mini"],
    ["miniToQuick", "mini_to_quick"],
    ["toggleMiniTimer", "toggle_mini"],
  ] as const)("%s sends %s without arguments and drops its failure", async (fn, command) => {
    host.answer(command, fail("window gone"));
    expect(bridge[fn]()).toBeUndefined();
    await settle();
    expect(host.sent()).toEqual([[command, undefined]]);
  });

  it("opens a team window titled with the space's name, answering whether it opened", async () => {
    await expect(bridge.openTeamWindow(12, "Acme")).resolves.toBe(true);
    expect(host.sent()).toEqual([["open_team_window", { workspaceId: 12, title: "Acme · Team" }]]);
    host.answer("open_team_window", fail("could not create the window"));
    await expect(bridge.openTeamWindow(12, "Acme")).resolves.toBe(false);
  });

  it("keeps a team window on top and drops a failure", async () => {
    host.answer("team_window_on_top", fail("not a team window"));
    bridge.setTeamWindowOnTop(true);
    await settle();
    expect(host.sent()).toEqual([["team_window_on_top", { onTop: true }]]);
  });
});

describe("notifications", () => {
  const shown = () => host.sent().filter(([c]) => c === "plugin:notification|notify");
  const asked = () => host.sent().filter(([c]) => c.startsWith("plugin:notification|is_") || c.endsWith("request_permission"));

  it("asks once, and shows every notice once granted", async () => {
    host.answer("plugin:notification|is_permission_granted", () => false);
    host.answer("plugin:notification|request_permission", () => "granted");
    await bridge.notify("Break over", "Back to it");
    await bridge.notify("Block done", "Take five");
    expect(asked()).toHaveLength(2); // one check, one request
    expect(shown()).toEqual([
      ["plugin:notification|notify", { title: "Break over", body: "Back to it" }],
      ["plugin:notification|notify", { title: "Block done", body: "Take five" }],
    ]);
  });

  it("shows nothing and asks no more once refused", async () => {
    host.answer("plugin:notification|is_permission_granted", () => false);
    host.answer("plugin:notification|request_permission", () => "denied");
    await bridge.notify("a", "b");
    await bridge.notify("c", "d");
    expect(asked()).toHaveLength(2);
    expect(shown()).toEqual([]);
  });

  it("leaves the permission unknown when the check itself fails, so the next notice asks again", async () => {
    host.answer("plugin:notification|is_permission_granted", fail("plug-in missing"));
    await expect(bridge.notify("a", "b")).resolves.toBeUndefined();
    host.answer("plugin:notification|is_permission_granted", () => true);
    await bridge.notify("c", "d");
    expect(shown()).toEqual([["plugin:notification|notify", { title: "c", body: "d" }]]);
  });

  it("drops a notice the host fails to show", async () => {
    host.answer("plugin:notification|is_permission_granted", () => true);
    host.answer("plugin:notification|notify", fail("no notification daemon"));
    await expect(bridge.notify("a", "b")).resolves.toBeUndefined();
  });

  it("primes by asking each time, and a failure counts as not granted", async () => {
    host.answer("plugin:notification|is_permission_granted", () => true);
    await bridge.primeNotifications();
    await bridge.primeNotifications();
    expect(asked()).toHaveLength(2);
    host.answer("plugin:notification|is_permission_granted", fail("gone"));
    await expect(bridge.primeNotifications()).resolves.toBeUndefined();
    await bridge.notify("a", "b");
    expect(shown()).toEqual([]);
  });
});

describe("links", () => {
  it("opens a URL through the URL opener and lets its refusal reach the caller", async () => {
    await bridge.openExternal("https://example.com/");
    expect(host.sent()).toEqual([["plugin:opener|open_url", { url: "https://example.com/" }]]);
    host.answer("plugin:opener|open_url", fail("ftp: is not allowed"));
    await expect(bridge.openExternal("ftp://x")).rejects.toBe("ftp: is not allowed");
  });

  it("opens the provider's app link, falling back to the web address when the app is missing", async () => {
    await bridge.openInProvider("https://app.clickup.com/t/1", "clickup://t/1");
    host.answer("plugin:opener|open_url", (args) => {
      if (String(args?.url).startsWith("missive:")) throw "no handler for missive:";
      return null;
    });
    await bridge.openInProvider("https://mail.missiveapp.com/#1", "missive://1");
    await bridge.openInProvider("https://github.com/a/b/issues/1", null);
    expect(host.sent().map(([, a]) => a?.url)).toEqual(["clickup://t/1", "missive://1", "https://mail.missiveapp.com/#1", "https://github.com/a/b/issues/1"]);
  });

  it("lets a failed web-address fallback reach the caller", async () => {
    host.answer("plugin:opener|open_url", fail("refused"));
    await expect(bridge.openInProvider("https://x", "missive://1")).rejects.toBe("refused");
  });
});

describe("plug-in interfaces loaded on demand", () => {
  it("answers app information, and refuses an answer that is no text", async () => {
    const app = await import("./plugins/app");
    host.answer("plugin:app|version", () => "0.18.3");
    host.answer("plugin:app|name", () => 7);
    await expect(app.getVersion()).resolves.toBe("0.18.3");
    await expect(app.getName()).rejects.toThrow();
  });

  it("reads the update feed's answer, null when current", async () => {
    const updater = await import("./plugins/updater");
    host.answer("plugin:updater|check", () => null);
    await expect(updater.check()).resolves.toBeNull();
    host.answer("plugin:updater|check", () => ({ version: "0.19.0", currentVersion: "0.18.3", body: "Notes" }));
    await expect(updater.check()).resolves.toEqual({
      version: "0.19.0",
      currentVersion: "0.18.3",
      date: null,
      body: "Notes",
    });
  });

  it("registers a global shortcut and calls back only its own presses", async () => {
    const shortcuts = await import("./plugins/globalShortcut");
    const pressed = vi.fn();
    await shortcuts.register("Alt+Space", pressed);
    host.deliver("global-shortcut", { shortcut: "Alt+Space", state: "Pressed" });
    host.deliver("global-shortcut", { shortcut: "Ctrl+K", state: "Pressed" });
    expect(pressed).toHaveBeenCalledWith({ shortcut: "Alt+Space", state: "Pressed" });
    expect(pressed).toHaveBeenCalledTimes(1);
    expect(host.sent()).toContainEqual(["plugin:global_shortcut|register", { shortcut: "Alt+Space" }]);
    await shortcuts.unregister("Alt+Space");
    host.deliver("global-shortcut", { shortcut: "Alt+Space", state: "Pressed" });
    expect(pressed).toHaveBeenCalledTimes(1);
  });

  it("restarts through the process plug-in", async () => {
    const proc = await import("./plugins/process");
    await proc.relaunch();
    expect(host.sent()).toEqual([["plugin:process|restart", undefined]]);
  });
});
