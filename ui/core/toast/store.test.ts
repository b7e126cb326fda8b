// The toast channel: an identical message replaces the older toast, and each kind stays its time.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { askYesNo, keepToastsUntilDismissed, resetToasts, showToast, toastLifetimeMs, useToastStore } from "./store.ts";

const messages = () => useToastStore.getState().toasts.map((t) => t.message);

beforeEach(() => {
  vi.useFakeTimers();
  resetToasts();
});
afterEach(() => vi.useRealTimers());

describe("showToast", () => {
  it("numbers toasts from 1 and keeps them oldest first", () => {
    showToast("info", "One");
    showToast("success", "Two");
    expect(useToastStore.getState().toasts).toEqual([
      { id: 1, kind: "info", message: "One" },
      { id: 2, kind: "success", message: "Two" },
    ]);
  });

  it("replaces an older toast with the same message, whatever its kind, at the end of the list", () => {
    showToast("error", "Saved?");
    showToast("info", "Other");
    showToast("success", "Saved?");
    expect(useToastStore.getState().toasts).toEqual([
      { id: 2, kind: "info", message: "Other" },
      { id: 3, kind: "success", message: "Saved?" },
    ]);
  });

  it.each([
    ["an info toast", "info", false, 3500],
    ["a success toast", "success", false, 3500],
    ["an error toast", "error", false, 6000],
    ["a toast with an action", "info", true, 10000],
    ["an error with an action", "error", true, 10000],
  ] as const)("dismisses %s after %4$i ms", (_name, kind, withAction, ms) => {
    showToast(kind, "Hello", withAction ? { label: "Undo", run: () => {} } : undefined);
    vi.advanceTimersByTime(ms - 1);
    expect(messages()).toEqual(["Hello"]);
    vi.advanceTimersByTime(1);
    expect(messages()).toEqual([]);
  });

  it("gives a repeated message a fresh timer: the old toast's timer does nothing", () => {
    showToast("info", "Again");
    vi.advanceTimersByTime(3000);
    showToast("info", "Again");
    vi.advanceTimersByTime(500);
    expect(messages()).toEqual(["Again"]);
    vi.advanceTimersByTime(3000);
    expect(messages()).toEqual([]);
  });

  it("leaves other toasts alone when one is dismissed", () => {
    const first = showToast("info", "A");
    showToast("error", "B");
    useToastStore.getState().dismissToast(first);
    useToastStore.getState().dismissToast(999);
    expect(messages()).toEqual(["B"]);
  });
});

describe("keeping toasts for a story's checks", () => {
  it("keeps shown toasts past their lifetime until a reset lets them expire again", () => {
    keepToastsUntilDismissed();
    showToast("info", "Kept");
    vi.advanceTimersByTime(toastLifetimeMs.action + 1);
    expect(useToastStore.getState().toasts.map((t) => t.message)).toEqual(["Kept"]);
    resetToasts();
    showToast("info", "Gone");
    vi.advanceTimersByTime(toastLifetimeMs.other + 1);
    expect(useToastStore.getState().toasts).toEqual([]);
  });
});

describe("askYesNo", () => {
  it.each([
    ["confirmed", "onConfirm", true],
    ["cancelled", "onCancel", false],
  ] as const)("answers %s as %s", async (_name, choice, expected) => {
    const answer = askYesNo({ title: "Delete?", body: "Gone for good.", confirmLabel: "Delete", danger: true });
    const request = useToastStore.getState().confirm;
    expect(request).toMatchObject({ title: "Delete?", confirmLabel: "Delete", danger: true });
    request?.[choice]?.();
    await expect(answer).resolves.toBe(expected);
  });
});
