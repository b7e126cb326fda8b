// The browser sign-in wait under fake timers: 2 s between asks, 45 asks at most.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { safeLink, signInAsks, waitForSignIn, type SignInAnswer } from "./signIn.ts";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function asker(answers: Array<SignInAnswer | Error>) {
  const times: number[] = [];
  const ask = vi.fn(async () => {
    times.push(Date.now());
    const next = answers.shift() ?? { state: "pending" };
    if (next instanceof Error) throw next;
    return next;
  });
  return { ask, times };
}

describe("waitForSignIn", () => {
  it("ends done at the third ask, 2 s apart", async () => {
    const start = Date.now();
    const { ask, times } = asker([{ state: "pending" }, new Error("offline"), { state: "done" }]);
    const outcome = waitForSignIn(ask, () => false);
    await vi.advanceTimersByTimeAsync(6000);
    await expect(outcome).resolves.toEqual({ state: "done" });
    expect(times.map((t) => t - start)).toEqual([2000, 4000, 6000]);
  });

  it("ends failed with the hub's message, or none", async () => {
    const { ask } = asker([{ state: "failed", message: "ClickUp sign-in was denied." }]);
    const outcome = waitForSignIn(ask, () => false);
    await vi.advanceTimersByTimeAsync(2000);
    await expect(outcome).resolves.toEqual({ state: "failed", message: "ClickUp sign-in was denied." });
    const quiet = asker([{ state: "failed" }]);
    const second = waitForSignIn(quiet.ask, () => false);
    await vi.advanceTimersByTimeAsync(2000);
    await expect(second).resolves.toEqual({ state: "failed", message: null });
  });

  it("gives up after 45 silent asks, about a minute and a half", async () => {
    const { ask } = asker([]);
    const outcome = waitForSignIn(ask, () => false);
    await vi.advanceTimersByTimeAsync(89_999);
    expect(ask).toHaveBeenCalledTimes(44);
    await vi.advanceTimersByTimeAsync(1);
    await expect(outcome).resolves.toEqual({ state: "timeout" });
    expect(ask).toHaveBeenCalledTimes(signInAsks);
  });

  it("stops asking once cancelled, and a restarted wait asks afresh", async () => {
    let cancelled = false;
    const first = asker([]);
    const outcome = waitForSignIn(first.ask, () => cancelled);
    await vi.advanceTimersByTimeAsync(4000);
    cancelled = true;
    await vi.advanceTimersByTimeAsync(2000);
    await expect(outcome).resolves.toEqual({ state: "cancelled" });
    expect(first.ask).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(first.ask).toHaveBeenCalledTimes(2);

    const again = asker([{ state: "done" }]);
    const restarted = waitForSignIn(again.ask, () => false);
    await vi.advanceTimersByTimeAsync(2000);
    await expect(restarted).resolves.toEqual({ state: "done" });
  });

  it("drops a done answer that arrives after Cancel", async () => {
    let cancelled = false;
    const ask = vi.fn(async () => {
      cancelled = true;
      return { state: "done" };
    });
    const outcome = waitForSignIn(ask, () => cancelled);
    await vi.advanceTimersByTimeAsync(2000);
    await expect(outcome).resolves.toEqual({ state: "cancelled" });
  });
});

it.each([
  ["https://hub.test/connect/consent/abc", "https://hub.test/connect/consent/abc"],
  ["http://127.0.0.1:8000/x", "http://127.0.0.1:8000/x"],
  ["javascript:alert(1)", null],
  ["file:///etc/passwd", null],
  ["not a url", null],
  [42, null],
])("opens %s only when it is an http(s) link", (url, expected) => {
  expect(safeLink(url)).toBe(expected);
});
