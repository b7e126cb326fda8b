// @vitest-environment jsdom
// Giving a card to people from the task tray, the assignees' stack on a card, and a task shown on
// the board with a ring in the member's colour.
import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { board, task } from "../../boards/test/fixtures.ts";
import { AssigneeStack } from "./BoardPeoplePicker.tsx";
import { FlashTask } from "./flash.tsx";
import { TrayPeople } from "./TrayPeople.tsx";

let sent: { method: string; url: string; body: unknown }[] = [];
let people: unknown[] = [];

beforeEach(() => {
  sent = [];
  people = [
    { id: 1, name: "Ada", me: true },
    { id: 2, name: "Bo", me: false },
  ];
  queryClient.clear();
  useAuthStore.setState({ hubUrl: "http://hub.test", token: "t", user: { id: 1 } as never });
  configureHub({
    getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }),
    fetch: async (url: RequestInfo | URL, init?: RequestInit) => {
      const method = init?.method ?? "GET";
      const body = init?.body ? JSON.parse(String(init.body)) : null;
      if (method !== "GET") sent.push({ method, url: String(url), body });
      const answer = String(url).endsWith("/people") ? people : method === "PATCH" ? task("t1", { assignees: body.assignees }) : [];
      return new Response(JSON.stringify({ data: answer }), { status: 200, headers: { "content-type": "application/json" } });
    },
  });
});

afterEach(() => {
  cleanup();
  resetHub();
});

const show = (node: React.ReactNode) => render(<QueryClientProvider client={queryClient}>{node}</QueryClientProvider>);

describe("Who’s on it in the tray", () => {
  it("gives the card to a teammate and takes the user off it", async () => {
    const card = task("t1", { assignees: [{ id: 1, name: "Ada" }] });
    queryClient.setQueryData(queryKeys.tasks("1", "b1"), [card]);
    show(
      <dl>
        <TrayPeople board={board()} task={card} />
      </dl>,
    );
    const bo = await screen.findByRole("button", { name: "Bo" });
    expect(bo).toHaveAttribute("title", "Give it to Bo");
    expect(screen.getByRole("button", { name: "Me" })).toHaveAttribute("title", "Take yourself off it");
    await userEvent.click(bo);
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]!.method).toBe("PATCH");
    expect(sent[0]!.body).toMatchObject({
      assignees: [
        { id: 1, name: "Ada" },
        { id: 2, name: "Bo" },
      ],
    });
  });

  it.each([
    ["a board whose cards can't be given", board({ assignable: false })],
    ["another service's board", board({ provider: "trello" })],
  ])("shows nothing on %s", (_what, b) => {
    show(
      <dl>
        <TrayPeople board={b} task={task("t1")} />
      </dl>,
    );
    expect(screen.queryByText("Who’s on it")).toBeNull();
  });

  it("says so when the board has nobody to give it to", async () => {
    people = [];
    show(
      <dl>
        <TrayPeople board={board()} task={task("t1")} />
      </dl>,
    );
    expect(await screen.findByText("Nobody to give it to")).toBeInTheDocument();
  });
});

describe("a card's assignees", () => {
  it("stacks three initials with the count beyond and names everyone", () => {
    const names = ["Ada Lovelace", "Bo", "Cy", "Di"].map((name, i) => ({ id: i + 1, name }));
    show(<AssigneeStack board={board()} task={task("t1", { assignees: names })} />);
    const stack = screen.getByRole("img");
    expect(stack).toHaveAttribute("aria-label", "Assigned to Ada Lovelace, Bo, Cy, Di");
    expect(stack.textContent).toBe("ALBC+1");
  });
});

describe("showing a task on the board", () => {
  it("scrolls the card to the middle, rings it in the member's colour and clears the request", async () => {
    const card = document.createElement("div");
    card.dataset.card = "t2";
    const scrolled = vi.fn();
    const animated = vi.fn();
    Object.assign(card, { scrollIntoView: scrolled, animate: animated });
    document.body.append(card);
    queryClient.setQueryData(queryKeys.tasks("1", "b1"), [task("t2")]);
    useUiStore.getState().setFlashTask({ board_id: "b1", task_id: "t2", colour: "#F0618B" });
    show(<FlashTask board={board()} />);
    await waitFor(() => expect(animated).toHaveBeenCalled());
    expect(scrolled).toHaveBeenCalledWith(expect.objectContaining({ block: "center" }));
    expect(animated.mock.calls[0]![0][0]).toEqual({ boxShadow: "0 0 0 2px #F0618B" });
    expect(animated.mock.calls[0]![1]).toMatchObject({ duration: 1600 });
    expect(useUiStore.getState().flashTask).toBeNull();
    card.remove();
  });

  it("leaves a request for another board alone", () => {
    queryClient.setQueryData(queryKeys.tasks("1", "b1"), [task("t2")]);
    useUiStore.getState().setFlashTask({ board_id: "other", task_id: "t2" });
    show(<FlashTask board={board()} />);
    expect(useUiStore.getState().flashTask).toEqual({ board_id: "other", task_id: "t2" });
    useUiStore.getState().setFlashTask(null);
  });
});
