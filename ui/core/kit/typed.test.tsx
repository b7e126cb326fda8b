// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { textNow, useSettled } from "./typed.ts";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

it("follows the value once it stays put, and settle() catches it up at once", () => {
  const { result, rerender } = renderHook(({ text }) => useSettled(text, 300), { initialProps: { text: "Ho" } });
  rerender({ text: "Home" });
  act(() => void vi.advanceTimersByTime(200));
  rerender({ text: "Homework" });
  act(() => void vi.advanceTimersByTime(200));
  expect(result.current[0]).toBe("Ho");
  let settled = "";
  act(() => void (settled = result.current[1]()));
  expect(settled).toBe("Homework");
  expect(result.current[0]).toBe("Homework");
  rerender({ text: "Homework notes" });
  act(() => void vi.advanceTimersByTime(300));
  expect(result.current[0]).toBe("Homework notes");
});

it("reads the field's own value, else the text drawn", () => {
  const field = document.createElement("input");
  field.value = "sam@example.test";
  expect(textNow(field, "sam@example.te")).toBe("sam@example.test");
  expect(textNow(null, "sam@example.te")).toBe("sam@example.te");
});
