// @vitest-environment jsdom
// What a window's boot leaves installed: the theme follows other windows.
import { beforeAll, describe, expect, it } from "vitest";
import { boot } from "./boot.tsx";

beforeAll(async () => {
  await boot(null);
});

describe("the theme after boot", () => {
  it("takes up a theme another window stored", () => {
    const root = document.documentElement;
    expect(root.dataset.theme).toBe("dark");
    localStorage.setItem("vantle.theme", "light");
    window.dispatchEvent(new StorageEvent("storage", { key: "vantle.theme", newValue: "light" }));
    expect(root.dataset.theme).toBe("light");
    localStorage.setItem("vantle.theme", "dark");
    window.dispatchEvent(new StorageEvent("storage", { key: "vantle.theme", newValue: "dark" }));
    expect(root.dataset.theme).toBe("dark");
  });
});
