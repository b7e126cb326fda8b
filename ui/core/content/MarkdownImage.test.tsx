// @vitest-environment jsdom
// An image in a description: the hub's own file shows, any other address waits for the reader's click,
// and the click fetches that one picture without cookies or a referrer.
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAuthStore } from "../stores/index.ts";
import { MarkdownImage } from "./MarkdownImage.tsx";

const hub = "http://127.0.0.1:8000";
let fetched: Array<[string, RequestInit | undefined]>;
let answer: () => Response;

beforeEach(() => {
  useAuthStore.setState({ hubUrl: hub, token: "t", user: { id: 1 } });
  fetched = [];
  answer = () => new Response(new Blob([new Uint8Array([137, 80, 78, 71])], { type: "image/png" }), { headers: { "content-type": "image/png" } });
  vi.stubGlobal("fetch", async (url: string, init?: RequestInit) => {
    fetched.push([url, init]);
    return answer();
  });
  URL.createObjectURL = vi.fn(() => "blob:vantle/picture");
  URL.revokeObjectURL = vi.fn();
});
afterEach(() => vi.unstubAllGlobals());

describe("MarkdownImage", () => {
  it("shows one of the hub's files at once", () => {
    const { container } = render(<MarkdownImage src={`${hub}/files/f1/photo.png`} alt="Photo" />);
    expect(container.querySelector("img")?.getAttribute("src")).toBe(`${hub}/files/f1/photo.png`);
    expect(fetched).toEqual([]);
  });

  it("fetches nothing for another address until the reader asks, then shows that picture", async () => {
    const { container, unmount } = render(<MarkdownImage src="http://192.168.1.1/x.png" alt="Router" />);
    expect(container.querySelector("img")).toBeNull();
    expect(fetched).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Show the image “Router” from 192.168.1.1" }));
    await waitFor(() => expect(container.querySelector("img")?.getAttribute("src")).toBe("blob:vantle/picture"));
    expect(fetched).toEqual([["http://192.168.1.1/x.png", { credentials: "omit", referrerPolicy: "no-referrer", cache: "no-store" }]]);
    unmount();
    expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:vantle/picture");
  });

  it.each([
    ["a failed answer", () => new Response("no", { status: 404, headers: { "content-type": "image/png" } })],
    ["something that is not a picture", () => new Response("<html>", { headers: { "content-type": "text/html" } })],
    ["a picture larger than a card's files", () => new Response("x", { headers: { "content-type": "image/png", "content-length": String(21 * 1024 * 1024) } })],
  ])("after %s offers to open it in the browser instead", async (_, failing) => {
    answer = failing;
    const { container } = render(<MarkdownImage src="https://example.com/x.png" alt="" />);
    fireEvent.click(screen.getByRole("button", { name: "Show the image from example.com" }));
    expect(await screen.findByText("The image from example.com couldn’t be shown here.")).toBeInTheDocument();
    expect(container.querySelector("img")).toBeNull();
    expect(screen.getByRole("button", { name: "Open it in the browser" })).toBeInTheDocument();
  });

  it("keeps the press inside a link to itself", () => {
    const followed = vi.fn();
    render(
      <a href="https://example.com/page" onClick={followed}>
        <MarkdownImage src="https://example.com/x.png" alt="" />
      </a>,
    );
    fireEvent.click(screen.getByRole("button", { name: "Show the image from example.com" }));
    expect(followed).not.toHaveBeenCalled();
  });

  it("loads nothing for an address that is not a web address, showing its words", () => {
    const { container } = render(<MarkdownImage src="file:///etc/passwd" alt="secrets" />);
    expect(container.querySelector("img, button")).toBeNull();
    expect(container).toHaveTextContent("secrets");
  });
});
