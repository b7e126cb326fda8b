// @vitest-environment jsdom
import { render, screen } from "@testing-library/react";
import { expect, it } from "vitest";
import { TextInput } from "./Field.tsx";

it.each([
  // In a row a field gives way (no least width, free to shrink); in a column its least height holds.
  ["no size of the caller's", undefined, ["w-full", "h-9", "min-h-9", "min-w-0"], ["shrink-0"]],
  ["the caller's width", "w-20 text-right", ["w-20", "h-9", "min-h-9"], ["w-full"]],
  ["the caller's width and height", "h-7 w-20", ["w-20", "h-7", "min-h-7"], ["w-full", "h-9", "min-h-9"]],
  ["a caller's height of no known least", "h-[30px]", ["h-[30px]", "shrink-0"], ["h-9"]],
  ["a caller's flex share and least width", "min-w-56 flex-1", ["w-full", "min-w-56"], ["min-w-0"]],
])("a text field with %s keeps the size asked for", (_what, className, has, hasNot) => {
  render(<TextInput aria-label="Minutes" className={className} />);
  const classes = screen.getByLabelText("Minutes").className.split(/\s+/);
  for (const c of has) expect(classes).toContain(c);
  for (const c of hasNot) expect(classes).not.toContain(c);
});
