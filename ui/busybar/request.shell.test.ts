// @vitest-environment jsdom
// The bar's request layer inside the desktop shell: what reaches the host, what the settings card
// is told, the keeper's slot, the one probe per page load and the claim among copies.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeRuntime, type FakeRuntime } from "../core/bridge/test/fakeRuntime.ts";

type Request = typeof import("./request.ts");
let host: FakeRuntime;
let bar: Request;
const T0 = Date.UTC(2026, 2, 3, 9, 0, 0);

const usb = { address: "http://10.0.4.20", token: "pw" };
const wifi = { address: " http://192.168.1.7:8080// ", token: "wifi-pw" };
const cloud = { address: "https://api.busy.app/", token: "cloud-tok" };

beforeEach(async () => {
  vi.useFakeTimers({ now: T0 });
  host = fakeRuntime();
  (window as unknown as { __VANTLE__?: unknown }).__VANTLE__ = host;
  vi.resetModules();
  bar = await import("./request.ts");
});
afterEach(() => {
  delete (window as unknown as { __VANTLE__?: unknown }).__VANTLE__;
  vi.useRealTimers();
});

const sent = (command: string) =>
  host
    .sent()
    .filter(([c]) => c === command)
    .map(([, a]) => a);
const last = () => bar.useBusyBarStatusStore.getState().last;

describe("busyBarRequest", () => {
  it.each([
    ["USB, no token", usb, "http://10.0.4.20/api/display/draw", null],
    ["Wi-Fi with the password", wifi, "http://192.168.1.7:8080/api/display/draw", "wifi-pw"],
    ["the cloud", cloud, "https://api.busy.app/busybar/display/draw", "cloud-tok"],
  ])("sends %s to the host", async (_what, settings, url, token) => {
    host.answer("busy_bar_request", () => ({ status: 200, body: { result: "OK" } }));
    await expect(bar.busyBarRequest(settings, "POST", "/display/draw", { a: 1 }, "draw")).resolves.toBe(true);
    expect(sent("busy_bar_request")).toEqual([{ method: "POST", url, token, body: { a: 1 } }]);
    expect(last()).toEqual({ at: T0, what: "draw", ok: true, detail: '200 {"result":"OK"}' });
  });

  it.each([
    ["a JSON answer", { status: 401, body: { error: "bad token" } }, false, '401 {"error":"bad token"}'],
    ["a text answer", { status: 500, body: "boom" }, false, "500 boom"],
    ["a 204 with nothing", { status: 204, body: null }, true, "204 null"],
    ["a 299", { status: 299, body: "" }, true, "299 "],
    ["a 300", { status: 300, body: "" }, false, "300 "],
    ["an answer of no shape", null, false, "0 "],
  ])("records %s", async (_what, answer, ok, detail) => {
    host.answer("busy_bar_request", () => answer);
    await expect(bar.busyBarRequest(usb, "DELETE", "/x", undefined, "clear")).resolves.toBe(ok);
    expect(last()).toEqual({ at: T0, what: "clear", ok, detail });
  });

  it("cuts an answer of any size to 300 characters", async () => {
    host.answer("busy_bar_request", () => ({ status: 500, body: "x".repeat(10_000) }));
    await bar.busyBarRequest(usb, "POST", "/display/draw");
    expect(last()?.detail).toBe(`500 ${"x".repeat(296)}`);
    expect(last()?.what).toBe("/display/draw");
  });

  it("records a rejection's text, cut, as a failure", async () => {
    host.answer("busy_bar_request", () => {
      throw `Could not reach the bar: ${"y".repeat(400)}`;
    });
    await expect(bar.busyBarRequest(usb, "POST", "/display/draw", {}, "draw")).resolves.toBe(false);
    expect(last()).toMatchObject({ ok: false, what: "draw" });
    expect(last()?.detail).toHaveLength(300);
    expect(last()?.detail.startsWith("Could not reach the bar: y")).toBe(true);
  });

  it("a 409 is left unrecorded only when asked", async () => {
    host.answer("busy_bar_request", () => ({ status: 409, body: "busy" }));
    bar.useBusyBarStatusStore.setState({ last: { at: 1, what: "draw", ok: true, detail: "200 ok" } });
    await expect(bar.busyBarRequest(usb, "POST", "/display/draw", {}, "draw", true)).resolves.toBe(false);
    expect(last()).toEqual({ at: 1, what: "draw", ok: true, detail: "200 ok" });
    await bar.busyBarRequest(usb, "POST", "/display/draw", {}, "draw");
    expect(last()).toMatchObject({ ok: false, detail: "409 busy" });
  });

  it("an address with blanks, slashes or no scheme is a recorded failure, not an exception", async () => {
    host.answer("busy_bar_request", (args) => {
      if (!String(args?.url).startsWith("http")) throw "busy_bar_request: the address is not an http or https URL";
      return { status: 200, body: "" };
    });
    await expect(bar.busyBarRequest({ address: "  10.0.4.20 / ", token: "" }, "POST", "/display/draw")).resolves.toBe(false);
    expect(last()).toMatchObject({ ok: false, detail: "busy_bar_request: the address is not an http or https URL" });
  });

  it("starts the local-network probe once, on the first unreachable failure of the page", async () => {
    host.answer("busy_bar_request", () => {
      throw "connect: No route to host";
    });
    const fetched: string[] = [];
    vi.stubGlobal("fetch", async (url: string) => void fetched.push(url));
    await bar.busyBarRequest(wifi, "POST", "/display/draw");
    await bar.busyBarRequest(wifi, "POST", "/display/draw");
    await vi.runAllTimersAsync();
    expect(sent("apple_local_network_probe")).toEqual([{ host: "192.168.1.7", port: 8080 }]);
    expect(fetched).toEqual(["http://192.168.1.7:8080/api/version"]);
    vi.unstubAllGlobals();
  });

  it("other failures start no probe", async () => {
    host.answer("busy_bar_request", () => {
      throw "the bar did not answer within 6 s";
    });
    await bar.busyBarRequest(wifi, "POST", "/display/draw");
    await vi.runAllTimersAsync();
    expect(sent("apple_local_network_probe")).toEqual([]);
  });
});

describe("probeLocalNetwork", () => {
  it.each([
    ["http without a port", "http://192.168.1.7", { host: "192.168.1.7", port: 80 }],
    ["https without a port", "https://bar.local/", { host: "bar.local", port: 443 }],
    ["a port", "http://10.0.4.20:81", { host: "10.0.4.20", port: 81 }],
  ])("reaches %s", async (_what, address, args) => {
    vi.stubGlobal("fetch", async () => undefined);
    await bar.probeLocalNetwork({ address });
    expect(sent("apple_local_network_probe")).toEqual([args]);
    vi.unstubAllGlobals();
  });

  it.each([
    ["the cloud", "https://api.busy.app"],
    ["no URL", "bar at home"],
  ])("does nothing for %s", async (_what, address) => {
    await bar.probeLocalNetwork({ address });
    expect(sent("apple_local_network_probe")).toEqual([]);
  });

  it("ends once both settle, a failed helper and a fetch aborted after 5 s", async () => {
    host.answer("apple_local_network_probe", () => {
      throw { code: "unavailable" };
    });
    let aborted = false;
    vi.stubGlobal("fetch", (_url: string, init: RequestInit) => {
      expect(init).toMatchObject({ mode: "no-cors", cache: "no-store" });
      return new Promise((_resolve, reject) => init.signal?.addEventListener("abort", () => ((aborted = true), reject(new Error("aborted")))));
    });
    let done = false;
    void bar.probeLocalNetwork({ address: "http://192.168.1.7" }).then(() => (done = true));
    await vi.advanceTimersByTimeAsync(4_999);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(aborted).toBe(true);
    expect(done).toBe(true);
    vi.unstubAllGlobals();
  });
});

describe("the bar's address", () => {
  it("is told the host before the first request and again only when the settings name another", async () => {
    host.answer("busy_bar_request", () => ({ status: 200, body: "" }));
    await bar.busyBarRequest(wifi, "POST", "/display/draw", {});
    await bar.busyBarRequest({ ...wifi, address: "http://192.168.1.7:8080/" }, "POST", "/display/draw", {});
    await bar.busyBarRequest(cloud, "POST", "/display/draw", {});
    await bar.clearBusyBar({ address: "  ", token: "" });
    expect(host.sent().map(([c]) => c)).toEqual([
      "busy_bar_address",
      "busy_bar_request",
      "busy_bar_request",
      "busy_bar_address",
      "busy_bar_request",
      "busy_bar_address",
      "busy_bar_keep",
      "busy_bar_request",
    ]);
    expect(sent("busy_bar_address")).toEqual([{ address: "http://192.168.1.7:8080" }, { address: "https://api.busy.app" }, { address: null }]);
  });

  it("is told again after the host did not take it", async () => {
    let refuse = true;
    host.answer("busy_bar_address", () => {
      if (refuse) throw "not now";
      return null;
    });
    host.answer("busy_bar_request", () => ({ status: 200, body: "" }));
    await bar.busyBarRequest(usb, "POST", "/display/draw", {});
    refuse = false;
    await bar.busyBarRequest(usb, "POST", "/display/draw", {});
    await bar.busyBarRequest(usb, "POST", "/display/draw", {});
    expect(sent("busy_bar_address")).toEqual([{ address: "http://10.0.4.20" }, { address: "http://10.0.4.20" }]);
  });
});

describe("drawing and clearing", () => {
  const elements = [{ id: "clock", type: "countdown" }];

  it("a draw fills the keeper's slot, then posts the same body, and leaves a 409 quiet", async () => {
    host.answer("busy_bar_request", () => ({ status: 409, body: "another app" }));
    await expect(bar.drawBusyBar(wifi, elements)).resolves.toBe(false);
    const body = { application_name: "vantle", priority: 11, elements };
    expect(host.sent().map(([c]) => c)).toEqual(["busy_bar_address", "busy_bar_keep", "busy_bar_request"]);
    expect(sent("busy_bar_address")).toEqual([{ address: "http://192.168.1.7:8080" }]);
    expect(sent("busy_bar_keep")).toEqual([{ url: "http://192.168.1.7:8080/api/display/draw", token: "wifi-pw", body }]);
    expect(sent("busy_bar_request")).toEqual([{ method: "POST", url: "http://192.168.1.7:8080/api/display/draw", token: "wifi-pw", body }]);
    expect(last()).toBeNull();
    expect(bar.barDrawn()).toBe(true);
  });

  it("a clear empties the keeper's slot and sends DELETE without a body", async () => {
    host.answer("busy_bar_request", () => ({ status: 200, body: "" }));
    await bar.drawBusyBar(usb, elements);
    await expect(bar.clearBusyBar(usb)).resolves.toBe(true);
    expect(sent("busy_bar_keep")[1]).toEqual({ url: null, token: null, body: null });
    expect(sent("busy_bar_request")[1]).toEqual({
      method: "DELETE",
      url: "http://10.0.4.20/api/display/draw?application_name=vantle",
      token: null,
      body: null,
    });
    expect(last()).toMatchObject({ what: "clear", ok: true });
    expect(bar.barDrawn()).toBe(false);
  });

  it("Test takes the bar from another copy and greets above the timer, without the keeper", async () => {
    host.answer("busy_bar_claim", () => ({ ok: true, held_by: null }));
    host.answer("busy_bar_request", () => ({ status: 200, body: "" }));
    vi.stubGlobal("fetch", async () => undefined);
    bar.useBusyBarHolderStore.setState({ heldBy: "Vantle" });
    await expect(bar.greetBusyBar(usb)).resolves.toBe(true);
    expect(sent("busy_bar_claim")).toEqual([{ take: true }]);
    expect(sent("busy_bar_keep")).toEqual([]);
    expect(bar.useBusyBarHolderStore.getState().heldBy).toBeNull();
    const [request] = sent("busy_bar_request");
    expect(request?.body).toEqual({
      application_name: "vantle",
      priority: 60,
      elements: [
        {
          id: "hello",
          type: "text",
          display: "front",
          text: "Vantle is here",
          font: "small",
          color: "#8B83F0FF",
          x: 2,
          y: 4,
          width: 70,
          scroll_rate: 800,
          scroll_start_delay: 1500,
          scroll_repeat_delay: 2500,
        },
        { id: "hello-timeout", type: "text", display: "front", text: "Vantle", font: "small", color: "#8B83F0FF", x: 2, y: 4, timeout: 6 },
      ],
    });
    expect(last()).toMatchObject({ what: "test", ok: true });
    expect(bar.barDrawn()).toBe(false);
    vi.unstubAllGlobals();
  });
});

describe("claiming the bar", () => {
  it.each([
    ["free", { ok: true, held_by: null }, true, null],
    ["held by another copy", { ok: false, held_by: "Vantle" }, false, "Vantle"],
  ])("%s", async (_what, answer, ok, heldBy) => {
    bar.useBusyBarHolderStore.setState({ heldBy: "Earlier" });
    host.answer("busy_bar_claim", () => answer);
    await expect(bar.claimBusyBar()).resolves.toBe(ok);
    expect(sent("busy_bar_claim")).toEqual([{ take: false }]);
    expect(bar.useBusyBarHolderStore.getState().heldBy).toBe(heldBy);
  });

  it("a rejected claim lets this copy draw and leaves the holder as it was", async () => {
    bar.useBusyBarHolderStore.setState({ heldBy: "Other" });
    host.answer("busy_bar_claim", () => {
      throw "busy_bar_claim: take must be a boolean";
    });
    await expect(bar.claimBusyBar(true)).resolves.toBe(true);
    expect(bar.useBusyBarHolderStore.getState().heldBy).toBe("Other");
  });

  it("release tells the host and ignores its failure", async () => {
    host.answer("busy_bar_release", () => {
      throw "no";
    });
    expect(() => bar.releaseBusyBar()).not.toThrow();
    expect(sent("busy_bar_release")).toEqual([undefined]);
  });
});
