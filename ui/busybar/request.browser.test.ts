// @vitest-environment jsdom
// Outside the desktop shell the bar is out of reach: nothing is sent, every copy may draw.
import { describe, expect, it } from "vitest";
import * as bar from "./request.ts";

describe("in a plain browser", () => {
  it("requests answer false and record nothing; the claim answers true; release does nothing", async () => {
    await expect(bar.busyBarRequest({ address: "http://10.0.4.20", token: "" }, "POST", "/display/draw")).resolves.toBe(false);
    await expect(bar.drawBusyBar({ address: "http://10.0.4.20", token: "" }, [])).resolves.toBe(false);
    await expect(bar.claimBusyBar(true)).resolves.toBe(true);
    expect(() => bar.releaseBusyBar()).not.toThrow();
    expect(bar.useBusyBarStatusStore.getState().last).toBeNull();
    await expect(bar.probeLocalNetwork({ address: "http://192.168.1.7" })).resolves.toBeUndefined();
  });
});
