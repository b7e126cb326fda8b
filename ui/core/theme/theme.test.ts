// @vitest-environment jsdom
// The theme setting and its tokens, the app size's factors and panel sizes, and touch detection.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { appSizeFactor, panelSize } from "./appSize.ts";
import { installStorageSync } from "../stores/storageSync.ts";
import { applyTheme, followStoredTheme, followSystemTheme, readThemeSetting, storedTheme } from "./theme.ts";
import { isTouchScreen, readTouchSetting, touchInEffect } from "./touchMode.ts";

let prefersLight = false;
const listeners: Array<() => void> = [];

beforeEach(() => {
  localStorage.clear();
  prefersLight = false;
  window.matchMedia = vi.fn((query: string) => ({
    matches: query.includes("light") ? prefersLight : false,
    addEventListener: (_: string, listener: () => void) => listeners.push(listener),
    removeEventListener: () => {},
  })) as unknown as typeof window.matchMedia;
});

afterEach(() => {
  document.documentElement.removeAttribute("style");
});

describe("theme", () => {
  it.each([
    ["dark", "dark"],
    ["light", "light"],
    ["system", "system"],
    ["blue", "dark"],
    [null, "dark"],
  ])("a stored %j reads as %j", (stored, setting) => {
    if (stored !== null) localStorage.setItem("vantle.theme", stored);
    expect(storedTheme()).toBe(setting);
    expect(readThemeSetting(stored)).toBe(setting);
  });

  it("applies the light tokens for system on a light system, and follows the system when it turns dark", () => {
    prefersLight = true;
    applyTheme("system");
    const root = document.documentElement;
    expect(root.dataset.theme).toBe("light");
    expect(root.style.getPropertyValue("--vt-bg")).toBe("#F6F5F2");
    expect(root.style.getPropertyValue("--vt-focus")).toBe("#8B83F0");
    expect(root.style.getPropertyValue("--vt-amber")).toBe("");
    expect(root.style.colorScheme).toBe("light");
    expect(localStorage.getItem("vantle.theme")).toBe("system");

    followSystemTheme();
    prefersLight = false;
    for (const listener of listeners) listener();
    expect(root.dataset.theme).toBe("dark");
    expect(root.style.getPropertyValue("--vt-bg")).toBe("#0E0E12");
  });
});

describe("theme chosen in another window", () => {
  // Another window wrote local storage; only the "storage" event tells this one.
  const writtenElsewhere = (key: string | null, value: string | null) => {
    if (key === null) localStorage.clear();
    else if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
    window.dispatchEvent(new StorageEvent("storage", { key, newValue: value }));
  };

  let stop: Array<() => void> = [];
  afterEach(() => {
    for (const remove of stop) remove();
    stop = [];
  });

  it.each([
    { name: "light", key: "vantle.theme", value: "light", light: false, resolved: "light", bg: "#F6F5F2" },
    { name: "system on a light system", key: "vantle.theme", value: "system", light: true, resolved: "light", bg: "#F6F5F2" },
    { name: "a removed theme", key: "vantle.theme", value: null, light: true, resolved: "dark", bg: "#0E0E12" },
    { name: "a cleared storage", key: null, value: null, light: true, resolved: "dark", bg: "#0E0E12" },
  ])("applies $name here too", ({ key, value, light, resolved, bg }) => {
    applyTheme(resolved === "dark" ? "light" : "dark");
    stop = [installStorageSync(window), followStoredTheme()];
    prefersLight = light;
    writtenElsewhere(key, value);
    const root = document.documentElement;
    expect(root.dataset.theme).toBe(resolved);
    expect(root.style.colorScheme).toBe(resolved);
    expect(root.style.getPropertyValue("--vt-bg")).toBe(bg);
  });

  it("leaves the theme alone for other keys and once it stops following", () => {
    applyTheme("dark");
    const removeSync = installStorageSync(window);
    const removeFollow = followStoredTheme();
    stop = [removeSync];
    writtenElsewhere("vantle.touch", "on");
    expect(document.documentElement.dataset.theme).toBe("dark");
    removeFollow();
    writtenElsewhere("vantle.theme", "light");
    expect(document.documentElement.dataset.theme).toBe("dark");
  });
});

describe("app size", () => {
  it.each([
    ["compact", 0.9],
    ["default", 1],
    ["large", 1.15],
    ["huge", 1],
  ])("%s zooms by %d", (size, factor) => expect(appSizeFactor(size)).toBe(factor));

  it("sizes the panels by the factor, each side rounded", () => {
    expect(panelSize("quick", 1.15)).toEqual({ width: 736, height: 547 });
    expect(panelSize("mini", 1.15)).toEqual({ width: 373, height: 598 });
  });
});

describe("touch mode", () => {
  it.each([
    ["on", null, true],
    ["off", "Sidecar Display", false],
    ["auto", "Sidecar Display", true],
    ["auto", "my SIDECAR", true],
    ["auto", "iPad #1766875492  ", true],
    ["auto", "DELL U2720Q", false],
    ["auto", null, false],
  ] as const)("%s on %j: %s", (setting, screen, on) => {
    expect(touchInEffect(setting, screen)).toBe(on);
  });

  it("reads an unknown setting as auto", () => {
    expect(readTouchSetting("sometimes")).toBe("auto");
    expect(isTouchScreen("")).toBe(false);
  });
});
