// @vitest-environment jsdom
// The BUSY Bar card of Settings inside the desktop shell: its texts, the fields kept in the store,
// Test and Clear with their spinner and result, and taking the bar back from another copy.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeRuntime, type FakeRuntime } from "../core/bridge/test/fakeRuntime.ts";

type Modules = {
  card: typeof import("./BusyBarSettingsCard.tsx");
  request: typeof import("./request.ts");
  ui: typeof import("../core/stores/uiStore.ts");
};
let host: FakeRuntime;
let m: Modules;

beforeEach(async () => {
  host = fakeRuntime();
  (window as unknown as { __VANTLE__?: unknown }).__VANTLE__ = host;
  vi.stubGlobal("fetch", async () => undefined);
  vi.resetModules();
  m = {
    card: await import("./BusyBarSettingsCard.tsx"),
    request: await import("./request.ts"),
    ui: await import("../core/stores/uiStore.ts"),
  };
  host.answer("busy_bar_claim", () => ({ ok: true, held_by: null }));
  m.ui.useUiStore.getState().setBusyBar({ enabled: false, address: "http://10.0.4.20", token: "", back: true, pause: null });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  delete (window as unknown as { __VANTLE__?: unknown }).__VANTLE__;
});

const sent = (command: string) =>
  host
    .sent()
    .filter(([c]) => c === command)
    .map(([, a]) => a);
const renderCard = () => render(<m.card.BusyBarSettingsCard />);

describe("BusyBarSettingsCard", () => {
  it("shows its texts and hints", () => {
    renderCard();
    expect(screen.getByText("BUSY Bar")).toBeTruthy();
    expect(screen.getByText(/^The timer on the desk light: the clock in the ring’s colour over the task/)).toBeTruthy();
    expect(screen.getByRole("switch", { name: "Show my timer on the BUSY Bar" }).getAttribute("aria-checked")).toBe("false");
    expect(screen.getByText("http://10.0.4.20 over USB; the bar’s IP on Wi‑Fi; https://api.busy.app through the cloud.")).toBeTruthy();
    expect(screen.getByText("Empty over USB. The Wi‑Fi password the bar shows, or a cloud API token from BUSY Cloud.")).toBeTruthy();
    const address = screen.getByLabelText("Address") as HTMLInputElement;
    expect(address.placeholder).toBe("http://10.0.4.20");
    expect(address.getAttribute("spellcheck")).toBe("false");
    const token = screen.getByLabelText("Password or token") as HTMLInputElement;
    expect(token.type).toBe("password");
    expect(screen.getByRole("switch", { name: "Board on the back screen" }).getAttribute("aria-checked")).toBe("true");
    expect(screen.queryByTestId("busy-bar-result")).toBeNull();
    expect(screen.queryByTestId("busy-bar-holder")).toBeNull();
  });

  it("switches the link, and keeps a typed address and token when the field is left", () => {
    renderCard();
    fireEvent.click(screen.getByRole("switch", { name: "Show my timer on the BUSY Bar" }));
    const address = screen.getByLabelText("Address");
    fireEvent.change(address, { target: { value: "http://192.168.1.7" } });
    expect(m.ui.useUiStore.getState().busyBar.address).toBe("http://10.0.4.20");
    fireEvent.blur(address);
    const token = screen.getByLabelText("Password or token");
    fireEvent.change(token, { target: { value: "s3cret" } });
    fireEvent.keyDown(token, { key: "Enter" });
    expect(m.ui.useUiStore.getState().busyBar).toMatchObject({ enabled: true, address: "http://192.168.1.7", token: "s3cret" });
  });

  it("Test shows a spinner while it runs, Clear waits, then the result", async () => {
    let answer: (v: unknown) => void = () => {};
    host.answer("busy_bar_request", () => new Promise((resolve) => (answer = resolve)));
    renderCard();
    fireEvent.change(screen.getByLabelText("Address"), { target: { value: "http://192.168.1.7/" } });
    fireEvent.click(screen.getByRole("button", { name: "Test" }));
    await act(async () => {});
    const test = screen.getByRole("button", { name: "Test" }) as HTMLButtonElement;
    expect(test.querySelector(".animate-spin")).not.toBeNull();
    expect((screen.getByRole("button", { name: "Clear" }) as HTMLButtonElement).disabled).toBe(true);
    expect(sent("busy_bar_claim")).toEqual([{ take: true }]);
    await act(async () => answer({ status: 200, body: { result: "OK" } }));
    expect(sent("busy_bar_request")[0]).toMatchObject({ method: "POST", url: "http://192.168.1.7/api/display/draw" });
    expect(test.querySelector(".animate-spin")).toBeNull();
    const result = screen.getByTestId("busy-bar-result");
    expect(result.textContent).toMatch(/^OK · test at \d\d.\d\d.\d\d(?: [AP]M)? · 200 \{"result":"OK"\}$/);
    expect(result.getAttribute("data-ok")).toBe("true");
  });

  it("a failed Test shows Failed in red with the error cut to 300 characters", async () => {
    host.answer("busy_bar_request", () => {
      throw `Could not connect: ${"z".repeat(500)}`;
    });
    renderCard();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Test" })));
    const result = screen.getByTestId("busy-bar-result");
    expect(result.textContent).toMatch(/^Failed · test at \d\d.\d\d.\d\d(?: [AP]M)? · Could not connect: z+$/);
    expect(result.querySelector(".font-mono")?.textContent).toHaveLength(300);
    expect(result.className).toContain("text-danger");
  });

  it("Clear sends DELETE and shows its result", async () => {
    host.answer("busy_bar_request", () => ({ status: 200, body: "" }));
    renderCard();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Clear" })));
    expect(sent("busy_bar_request")).toEqual([{ method: "DELETE", url: "http://10.0.4.20/api/display/draw?application_name=vantle", token: null, body: null }]);
    expect(screen.getByTestId("busy-bar-result").textContent).toMatch(/^OK · clear at /);
  });

  it("names the copy that holds the bar, and Use it here takes it", async () => {
    renderCard();
    act(() => m.request.useBusyBarHolderStore.setState({ heldBy: "Vantle Beta" }));
    expect(screen.getByTestId("busy-bar-holder").textContent).toBe(
      "Vantle Beta is using the bar, so this app leaves it alone. It takes it back when Vantle Beta lets go or quits.Use it here",
    );
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Use it here" })));
    expect(sent("busy_bar_claim")).toEqual([{ take: true }]);
    expect(screen.queryByTestId("busy-bar-holder")).toBeNull();
  });
});

describe("in a plain browser", () => {
  it("the card is absent", async () => {
    delete (window as unknown as { __VANTLE__?: unknown }).__VANTLE__;
    vi.resetModules();
    const { BusyBarSettingsCard } = await import("./BusyBarSettingsCard.tsx");
    const { container } = render(<BusyBarSettingsCard />);
    expect(container.innerHTML).toBe("");
  });
});
