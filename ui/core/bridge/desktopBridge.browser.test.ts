// @vitest-environment jsdom
// The bridge in a plain browser: every export does nothing, answers its neutral value or uses a
// browser facility, and none of them throws or rejects.
import { afterEach, describe, expect, it, vi } from "vitest";
import { settle } from "./test/fakeRuntime";

type Bridge = typeof import("./desktopBridge");

async function loadBridge(hash = ""): Promise<Bridge> {
  vi.resetModules();
  window.location.hash = hash;
  return import("./desktopBridge");
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  window.location.hash = "";
});

describe("outside the desktop shell", () => {
  it("knows it is not in the shell and still reads the window kind from the fragment", async () => {
    const team = await loadBridge("#team=12");
    expect([team.inDesktopShell, team.isTeamWindow, team.teamWindowSpace]).toEqual([false, true, 12]);
    const quick = await loadBridge("#quick");
    expect([quick.isQuickWindow, quick.isMiniWindow, quick.isTeamWindow]).toEqual([true, false, false]);
  });

  it("treats a runtime without invoke as no shell", async () => {
    (window as unknown as { __VANTLE__?: unknown }).__VANTLE__ = { label: "main" };
    const b = await loadBridge();
    delete (window as unknown as { __VANTLE__?: unknown }).__VANTLE__;
    expect(b.inDesktopShell).toBe(false);
  });

  it.each<[string, (b: Bridge) => unknown, unknown]>([
    ["setTiming", (b) => b.setTiming(true), undefined],
    ["setTrayState", (b) => b.setTrayState({ title: "1:00", toggle_label: "Pause", toggle_enabled: true, stop_enabled: true }), true],
    ["systemIdleSeconds", (b) => b.systemIdleSeconds(), null],
    ["emitAppEvent", (b) => b.emitAppEvent("quick-acted"), undefined],
    ["toggleQuickPanel", (b) => b.toggleQuickPanel(), undefined],
    ["closeQuickPanel", (b) => b.closeQuickPanel(), undefined],
    ["showMainWindow", (b) => b.showMainWindow(), undefined],
    ["closeMiniTimer", (b) => b.closeMiniTimer(), undefined],
    ["miniToQuick", (b) => b.miniToQuick(), undefined],
    ["toggleMiniTimer", (b) => b.toggleMiniTimer(), undefined],
    ["windowSeeThrough", (b) => b.windowSeeThrough, true],
    ["openTeamWindow", (b) => b.openTeamWindow(12, "Acme"), false],
    ["setTeamWindowOnTop", (b) => b.setTeamWindowOnTop(true), undefined],
    ["primeNotifications", (b) => b.primeNotifications(), undefined],
    ["windowCursor", (b) => b.windowCursor("grab"), undefined],
  ])("%s answers its neutral value", async (_name, call, expected) => {
    const b = await loadBridge();
    await expect(Promise.resolve(call(b))).resolves.toBe(expected);
  });

  it.each<[string, (b: Bridge, cb: () => void) => () => void]>([
    ["onTrayAction", (b, cb) => b.onTrayAction(cb)],
    ["onWindowHidden", (b, cb) => b.onWindowHidden(cb)],
    ["onWindowFocus", (b, cb) => b.onWindowFocus(cb)],
    ["onAppEvent", (b, cb) => b.onAppEvent("quick-shown", cb)],
  ])("%s answers a stop function that does nothing", async (_name, listen) => {
    const b = await loadBridge();
    const stop = listen(b, vi.fn());
    expect(typeof stop).toBe("function");
    expect(() => {
      stop();
      stop();
    }).not.toThrow();
  });
});

describe("messages between browser tabs", () => {
  it("carries emitBus from one tab to onBus listeners of the same name in another", async () => {
    const sender = await loadBridge();
    const receiver = await loadBridge(); // a second copy of the module, as in another tab
    const got: unknown[] = [];
    const other = vi.fn();
    const stop = receiver.onBus("mini-state", (p) => got.push(p));
    receiver.onBus("mini-action", other);
    await sender.emitBus("mini-state", { phase: "focus" });
    await sender.emitBus("mini-state");
    await vi.waitFor(() => expect(got).toHaveLength(2));
    expect(got).toEqual([{ phase: "focus" }, null]);
    expect(other).not.toHaveBeenCalled();
    stop();
    await sender.emitBus("mini-state", "late");
    await settle();
    expect(got).toHaveLength(2);
  });

  it("reaches nothing, and throws nothing, without broadcast channels", async () => {
    vi.stubGlobal("BroadcastChannel", undefined);
    const sender = await loadBridge();
    const receiver = await loadBridge();
    const cb = vi.fn();
    const stop = receiver.onBus("mini-state", cb);
    await expect(sender.emitBus("mini-state", 1)).resolves.toBeUndefined();
    await settle();
    expect(cb).not.toHaveBeenCalled();
    expect(() => stop()).not.toThrow();
  });

  it("drops a payload the channel cannot carry", async () => {
    const b = await loadBridge();
    await expect(b.emitBus("mini-state", () => "a function")).resolves.toBeUndefined();
  });
});

describe("browser facilities", () => {
  it("opens links in a new tab without an opener, the provider's web address for provider links", async () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    const b = await loadBridge();
    await b.openExternal("https://example.com/");
    await b.openInProvider("https://app.clickup.com/t/1", "clickup://t/1");
    expect(open.mock.calls).toEqual([
      ["https://example.com/", "_blank", "noopener"],
      ["https://app.clickup.com/t/1", "_blank", "noopener"],
    ]);
  });

  it("swallows a browser that refuses to open a tab", async () => {
    vi.spyOn(window, "open").mockImplementation(() => {
      throw new Error("blocked");
    });
    const b = await loadBridge();
    await expect(b.openExternal("https://example.com/")).resolves.toBeUndefined();
    await expect(b.openInProvider("https://example.com/", null)).resolves.toBeUndefined();
  });

  it("asks for notification permission while undecided and shows the notice once granted", async () => {
    const shown: Array<[string, NotificationOptions | undefined]> = [];
    class FakeNotification {
      static permission: NotificationPermission = "default";
      static requestPermission = vi.fn(async () => {
        FakeNotification.permission = "granted";
        return "granted" as NotificationPermission;
      });
      constructor(title: string, options?: NotificationOptions) {
        shown.push([title, options]);
      }
    }
    vi.stubGlobal("Notification", FakeNotification);
    const b = await loadBridge();
    await b.notify("Break over", "Back to it");
    await b.notify("Block done", "Take five");
    expect(FakeNotification.requestPermission).toHaveBeenCalledTimes(1);
    expect(shown).toEqual([
      ["Break over", { body: "Back to it" }],
      ["Block done", { body: "Take five" }],
    ]);
  });

  it.each([
    ["denied", "denied"],
    ["a request that throws", "default"],
  ] as const)("shows nothing when notifications are %s", async (_case, permission) => {
    const make = vi.fn();
    vi.stubGlobal(
      "Notification",
      Object.assign(make, {
        permission,
        requestPermission: vi.fn(async () => {
          throw new Error("not allowed");
        }),
      }),
    );
    const b = await loadBridge();
    await expect(b.notify("a", "b")).resolves.toBeUndefined();
    expect(make).not.toHaveBeenCalled();
  });

  it("does nothing when the browser has no notifications", async () => {
    vi.stubGlobal("Notification", undefined);
    const b = await loadBridge();
    await expect(b.notify("a", "b")).resolves.toBeUndefined();
  });
});

describe("host-only interfaces outside the shell", () => {
  it("reject with a plain text instead of calling anything", async () => {
    const { hostInvoke, notInShellText } = await import("./host");
    await expect(hostInvoke("play_chime", { kind: "bell" })).rejects.toThrow(notInShellText);
    const opener = await import("./plugins/opener");
    await expect(opener.openUrl("https://example.com/")).rejects.toThrow(notInShellText);
  });
});
