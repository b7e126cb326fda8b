// @vitest-environment jsdom
import { render, screen } from "@testing-library/react";
import { expect, it } from "vitest";
import { TextInput } from "./Field.tsx";

it.each([
  ["no size of the caller's", undefined, ["w-full", "h-9"], []],
  ["the caller's width", "w-20 text-right", ["w-20", "h-9"], ["w-full"]],
  ["the caller's width and height", "h-7 w-20", ["w-20", "h-7"], ["w-full", "h-9"]],
  ["a caller's flex share and least width", "min-w-56 flex-1", ["w-full", "min-w-56"], []],
])("a text field with %s keeps the size asked for", (_what, className, has, hasNot) => {
  render(<TextInput aria-label="Minutes" className={className} />);
  const classes = screen.getByLabelText("Minutes").className.split(/\s+/);
  for (const c of has) expect(classes).toContain(c);
  for (const c of hasNot) expect(classes).not.toContain(c);
});
