// The settings saver over a real cache: shown at once, corrected by the answer, and a failure puts back
// only what no later save has changed.
import { QueryClient } from "@tanstack/react-query";
import { beforeEach, describe, expect, it } from "vitest";
import { HubError } from "../hub/errors.ts";
import type { User, UserSettings } from "../hub/records.ts";
import { userSettingsDefaults } from "../hub/settings.ts";
import { keepToastsUntilDismissed, resetToasts, useToastStore } from "../toast/store.ts";
import { saveUserSettings, type SettingsHub } from "./save.ts";

type Pending = { patch: Partial<UserSettings>; resolve: (s: UserSettings) => void; reject: (e: unknown) => void };

let qc: QueryClient;
let pending: Pending[];
let stored: UserSettings;
const hub: SettingsHub = {
  updateSettings: (patch) =>
    new Promise((resolve, reject) => {
      pending.push({ patch, resolve, reject });
    }),
};
const answer = (p: Pending) => {
  stored = { ...stored, ...p.patch };
  p.resolve({ ...stored });
};
const refuse = (p: Pending) => p.reject(new HubError(422, { message: "Give a whole number from 5 to 180.", errors: {} }));
const shown = () => qc.getQueryData<User>(["me"])!.settings;
const toasts = () => useToastStore.getState().toasts.map((t) => [t.kind, t.message]);
const tick = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  qc = new QueryClient();
  pending = [];
  stored = { ...userSettingsDefaults };
  qc.setQueryData<User>(["me"], { id: 1, name: "Ada", email: "a@x.test", email_verified_at: null, settings: { ...stored } });
  resetToasts();
  keepToastsUntilDismissed();
});

describe("saveUserSettings", () => {
  it("shows the change at once and keeps the hub's answer", async () => {
    const done = saveUserSettings(qc, hub, { work_minutes: 50 });
    expect(shown().work_minutes).toBe(50);
    stored = { ...stored, long_break_minutes: 20 };
    answer(pending[0]!);
    await expect(done).resolves.toBe(true);
    expect(shown()).toMatchObject({ work_minutes: 50, long_break_minutes: 20 });
    expect(toasts()).toEqual([]);
  });

  it("puts the old value back and toasts the hub's words on a refusal", async () => {
    const done = saveUserSettings(qc, hub, { work_minutes: 200 });
    refuse(pending[0]!);
    await expect(done).resolves.toBe(false);
    expect(shown().work_minutes).toBe(25);
    expect(toasts()).toEqual([["error", "Give a whole number from 5 to 180."]]);
  });

  it("a failed earlier save leaves a later save's value of the same key alone", async () => {
    const first = saveUserSettings(qc, hub, { work_minutes: 30, theme: "light" });
    const second = saveUserSettings(qc, hub, { work_minutes: 40 });
    expect(shown().work_minutes).toBe(40);
    refuse(pending[0]!);
    await first;
    // theme was this save's alone: restored; work_minutes belongs to the later save now.
    expect(shown()).toMatchObject({ work_minutes: 40, theme: "dark" });
    answer(pending[1]!);
    await second;
    expect(shown().work_minutes).toBe(40);
  });

  it("a failed later save restores the value the earlier save set", async () => {
    const first = saveUserSettings(qc, hub, { work_minutes: 30 });
    const second = saveUserSettings(qc, hub, { work_minutes: 40 });
    answer(pending[0]!);
    await first;
    refuse(pending[1]!);
    await second;
    expect(shown().work_minutes).toBe(30);
  });

  it("an earlier save's answer does not undo a later save still in flight", async () => {
    const first = saveUserSettings(qc, hub, { work_minutes: 30 });
    const second = saveUserSettings(qc, hub, { work_minutes: 40, changeover: "tap" });
    answer(pending[0]!);
    await first;
    expect(shown()).toMatchObject({ work_minutes: 40, changeover: "tap" });
    answer(pending[1]!);
    await second;
    expect(shown()).toMatchObject({ work_minutes: 40, changeover: "tap" });
  });

  it("removes a key the failed save added where there was none", async () => {
    const done = saveUserSettings(qc, hub, { blocks: true });
    expect(shown().blocks).toBe(true);
    refuse(pending[0]!);
    await done;
    expect("blocks" in shown()).toBe(false);
    await tick();
  });
});
