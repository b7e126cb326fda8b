// @vitest-environment jsdom
// The page's own image policy: put in once the window is signed in, naming that hub, and a sign-in at
// a hub of another origin loads the window again (after the sign-in is stored) rather than leaving
// that hub's pictures blocked.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

type Stores = typeof import("../stores/index.ts");
type Policy = typeof import("./imagePolicy.ts");
let stores: Stores;
let policy: Policy;
let stop: () => void = () => {};

const policies = () => [...document.head.querySelectorAll("meta[http-equiv=Content-Security-Policy]")].map((m) => m.getAttribute("content"));

beforeEach(async () => {
  vi.resetModules();
  document.head.innerHTML = "";
  stores = await import("../stores/index.ts");
  policy = await import("./imagePolicy.ts");
});
afterEach(() => stop());

describe("followImagePolicy", () => {
  it("waits for a sign-in, then names its hub once, and a sign-in at the same hub changes nothing", async () => {
    const reload = vi.fn();
    stores.useAuthStore.setState({ hubUrl: "http://127.0.0.1:8000", token: null, user: null });
    stop = policy.followImagePolicy(document, reload);
    expect(policies()).toEqual([]);
    stores.useAuthStore.setState({ token: "t", user: { id: 1 } });
    expect(policies()).toEqual(["img-src 'self' data: blob: http://127.0.0.1:8000"]);
    stores.useAuthStore.setState({ token: null, user: null });
    stores.useAuthStore.setState({ hubUrl: "http://127.0.0.1:8000/", token: "u", user: { id: 2 } });
    await new Promise((r) => setTimeout(r, 0));
    expect(policies()).toHaveLength(1);
    expect(reload).not.toHaveBeenCalled();
    expect(policy.imagePolicyHub()).toBe("http://127.0.0.1:8000");
  });

  it("is in force before the first render of a window already signed in", () => {
    stores.useAuthStore.setState({ hubUrl: "https://hub.example.com", token: "t", user: { id: 1 } });
    stop = policy.followImagePolicy(document, vi.fn());
    expect(policies()).toEqual(["img-src 'self' data: blob: https://hub.example.com"]);
  });

  it("loads the window again once a sign-in at another hub is stored", async () => {
    let stored = false;
    let storedBeforeReload = false;
    const reload = vi.fn(() => (storedBeforeReload = stored));
    stores.useAuthStore.setState({ hubUrl: "http://127.0.0.1:8000", token: "t", user: { id: 1 } });
    stop = policy.followImagePolicy(document, reload);
    const original = localStorage.setItem.bind(localStorage);
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (this: Storage, key: string, value: string) {
      if (key === "vantle.auth") stored = true;
      return original(key, value);
    });
    await stores.useAuthStore.persist.rehydrate();
    stores.useAuthStore.getState().signIn("http://127.0.0.1:9000", "u", { id: 2 });
    await vi.waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
    expect(storedBeforeReload).toBe(true);
    expect(policies()).toEqual(["img-src 'self' data: blob: http://127.0.0.1:8000"]);
  });
});
