// @vitest-environment jsdom
// What the main window shows before its script has run: index.html carries the loading gate's bar in
// the root element, drawn in the first paint's colours, and the page's first render replaces it. The
// quick entry panel and the mini timer are transparent and load panel.html, which carries none.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { sharedColors, themeColors } from "../../core/theme/palette.ts";

const page = (name: string) => new DOMParser().parseFromString(readFileSync(join(import.meta.dirname, "..", name), "utf8"), "text/html");

describe("the markup before the script", () => {
  it.each([
    { file: "index.html", opening: true },
    { file: "panel.html", opening: false },
  ])("$file carries the opening bar: $opening", ({ file, opening }) => {
    const root = page(file).getElementById("root")!;
    expect(root).not.toBeNull();
    expect(root.querySelector("#opening") !== null).toBe(opening);
    if (!opening) expect(root.childNodes.length).toBe(0);
    // A page whose first paint is the placeholder reports its own first frame to the host.
    expect(page(file).querySelector('meta[name="vantle-first-frame"]')?.getAttribute("content") ?? null).toBe(opening ? "page" : null);
  });

  it("draws the gate's bar at its start in the dark theme the page first paints in", () => {
    const doc = page("index.html");
    const dark = themeColors.dark;
    expect(doc.body.getAttribute("style")?.toUpperCase()).toContain(dark.bg);
    // One image: the bar at the top of the room the gate's bar and label take (4 + 12 + 18 px), so it
    // sits where the gate draws its bar.
    const image = doc.querySelector<HTMLImageElement>("#opening img")!;
    expect([image.getAttribute("width"), image.getAttribute("height")]).toEqual(["224", "34"]);
    const source = image.getAttribute("src")!;
    expect(source.startsWith("data:image/svg+xml,")).toBe(true);
    const svg = new DOMParser().parseFromString(decodeURIComponent(source.slice("data:image/svg+xml,".length)), "image/svg+xml");
    const [track, fill] = [...svg.querySelectorAll("rect")];
    expect([track.getAttribute("width"), track.getAttribute("height"), track.getAttribute("y")]).toEqual(["224", "4", null]);
    expect(track.getAttribute("fill")?.toUpperCase()).toBe(dark.track);
    expect(fill.getAttribute("fill")?.toUpperCase()).toBe(sharedColors.focus);
    // The gate's filled part starts at 6 % of the bar.
    expect(Number(fill.getAttribute("width")) / Number(track.getAttribute("width"))).toBeCloseTo(0.06, 5);
    // No script of its own: it shows before any has run, and the page's own module is the only one.
    expect([...doc.querySelectorAll("script")].map((s) => s.getAttribute("type"))).toEqual(["module"]);
  });

  describe("with the main window's areas loaded", () => {
    // Loading every area is most of the time here, and a loaded machine can take a while over it:
    // it gets a wait of its own, apart from the test's.
    let boot: (typeof import("../entry/all.ts"))["boot"];
    beforeAll(async () => {
      ({ boot } = await import("../entry/all.ts"));
    }, 120_000);

    it("is replaced by the main window's first render, not drawn beside it", async () => {
      window.location.hash = "";
      const root = page("index.html").getElementById("root")!;
      document.body.replaceChildren(document.importNode(root, true));
      const element = document.getElementById("root")!;
      expect(element.querySelector("#opening")).not.toBeNull();
      const stop = await boot(element);
      try {
        // Signed out, the first screen is the sign-in screen.
        await vi.waitFor(() => expect(element.textContent).toContain("Sign in"), { timeout: 10_000 });
        expect(element.querySelector("#opening")).toBeNull();
        expect(document.querySelectorAll("#opening").length).toBe(0);
      } finally {
        // Nothing of the page may still be rendering when the test's document is taken away.
        stop();
      }
    }, 30_000);
  });
});
