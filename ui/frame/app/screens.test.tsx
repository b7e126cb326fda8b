// @vitest-environment jsdom
import { render } from "@testing-library/react";
import { AppMounts, registerAppMount } from "../../core/app/screens.tsx";

describe("widgets mounted at the header's end", () => {
  it("come in their order, equal orders as registered, each once", () => {
    const widget = (name: string) => () => <span>{name}</span>;
    const queueButton = widget("queue button");
    const badge = widget("shared badge");
    const note = widget("new arrivals note");
    registerAppMount("header", queueButton);
    registerAppMount("header", badge);
    registerAppMount("header", note, -1);
    registerAppMount("header", queueButton);
    const { container } = render(<AppMounts when="header" />);
    expect(Array.from(container.querySelectorAll("span")).map((s) => s.textContent)).toEqual(["new arrivals note", "queue button", "shared badge"]);
  });
});
