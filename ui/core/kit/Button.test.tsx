// @vitest-environment jsdom
import { render, screen } from "@testing-library/react";
import { Button } from "./Button.tsx";

it("shows a key hint beside the label while the button keeps its own name", () => {
  render(<Button kbd="S">End session</Button>);
  const button = screen.getByRole("button", { name: /^End session$/ });
  expect(button.querySelector("kbd")?.textContent).toBe("S");
});
