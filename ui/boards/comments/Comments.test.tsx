// @vitest-environment jsdom
// A task's comments against the stand-in hub over HTTP: the last six and the earlier ones on request,
// a mention picked from the list with the keyboard, an edit that keeps its mention, a delete, and a
// refused comment kept in the box with the hub's reason.
import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, afterEach, beforeAll, beforeEach, expect, it } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import type { Board, Task } from "../../core/hub/records.ts";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useToastStore } from "../../core/toast/store.ts";
import { startStandInHub, type StandInHub } from "../test/standInHub.ts";
import { Comments } from "./Comments.tsx";

let hub: StandInHub;
const users: Record<string, { id: number; token: string }> = {};
let board: Board;
let task: Task;
let T: string;

const call = async (who: string, method: string, path: string, body?: unknown) => {
  const answer = await fetch(hub.url + path, {
    method,
    headers: { "content-type": "application/json", accept: "application/json", authorization: `Bearer ${users[who]!.token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await answer.text();
  return text === "" ? null : JSON.parse(text);
};

beforeAll(async () => {
  hub = await startStandInHub();
}, 30_000);
afterAll(() => hub.close());

beforeEach(async () => {
  await fetch(`${hub.url}/__test/reset`, { method: "POST" });
  const seeded = await fetch(`${hub.url}/__test/seed`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({
      users: [
        { name: "Ada Lovelace", email: "ada@example.com", password: "correct horse" },
        { name: "Bo Lindqvist", email: "bo@example.com", password: "correct horse" },
      ],
    }),
  }).then((r) => r.json());
  [users.ada, users.bo] = seeded.users;
  const connection = (await call("ada", "GET", "/api/connections")).data[0].id;
  const made = (await call("ada", "POST", `/api/connections/${connection}/boards`, { name: "Launch" })).data;
  const space = (await call("ada", "POST", "/api/workspaces", { name: "Studio" })).data;
  await call("bo", "POST", "/api/workspaces/join", { code: space.join_code });
  await call("ada", "PUT", `/api/connections/${connection}/boards/${made.id}/share`, { workspace_id: space.id });
  board = (await call("ada", "GET", "/api/boards")).data[0];
  task = (await call("ada", "POST", `/api/connections/${connection}/boards/${made.id}/tasks`, { title: "Poster" })).data;
  T = `/api/connections/${connection}/boards/${made.id}/tasks/${task.id}`;
  queryClient.clear();
  useToastStore.setState({ toasts: [] } as never);
  useUiStore.setState({ confirm: null } as never);
  configureHub({ getAuth: () => ({ hubUrl: hub.url, token: users.ada!.token }), fetch: (input, init) => fetch(input, init) });
});

afterEach(() => {
  cleanup();
  resetHub();
});

const show = () =>
  render(
    <QueryClientProvider client={queryClient}>
      <Comments board={board} task={task} />
    </QueryClientProvider>,
  );
const bodies = () => screen.getAllByRole("listitem").map((li) => li.querySelector("p")?.textContent ?? "");

it("shows the last six comments and the earlier ones on request", async () => {
  for (let i = 1; i <= 8; i++) await call("bo", "POST", `${T}/comments`, { body: `Note ${i}` });
  show();
  await screen.findByText("Note 8");
  expect(bodies()).toEqual(["Note 3", "Note 4", "Note 5", "Note 6", "Note 7", "Note 8"]);
  await userEvent.click(screen.getByRole("button", { name: "Show 2 earlier comments" }));
  expect(bodies()).toHaveLength(8);
  // Reading them cleared Ada's unread mark at the hub.
  expect((await call("ada", "GET", T)).data.comments_unread).toBe(false);
});

it("picks a mention with the keyboard, sends it as an id, and edits it keeping the mention", async () => {
  show();
  await screen.findByText("No comments yet.");
  const box = screen.getByRole("textbox", { name: "Write a comment… type @ to mention someone" });
  await userEvent.type(box, "Ask @lind");
  const list = screen.getByRole("listbox", { name: "Mention someone" });
  expect(
    within(list)
      .getAllByRole("option")
      .map((o) => o.textContent),
  ).toEqual(["Bo Lindqvist"]);
  await userEvent.keyboard("{Tab}");
  expect(box).toHaveValue("Ask @Bo Lindqvist ");
  await userEvent.type(box, "about @");
  expect(within(screen.getByRole("listbox", { name: "Mention someone" })).getAllByRole("option")).toHaveLength(2);
  await userEvent.keyboard("{Escape}");
  expect(screen.queryByRole("listbox")).toBeNull();
  await userEvent.type(box, "{Backspace}it{Control>}{Enter}{/Control}");
  // The posted comment, not the box's own mention highlight (it shows the same text while sending).
  const edit = await screen.findByRole("button", { name: "Edit comment" });
  expect(box).toHaveValue("");
  const sent = (await call("ada", "GET", `${T}/comments`)).data[0];
  expect(sent.body).toBe(`Ask <@${users.bo!.id}> about it`);

  await userEvent.click(edit);
  const editor = screen.getAllByRole("textbox", { name: "Write a comment… type @ to mention someone" })[0]!;
  expect(editor).toHaveValue("Ask @Bo Lindqvist about it");
  await userEvent.clear(editor);
  await userEvent.type(editor, "Ask @Bo Lindqvist today");
  await userEvent.click(screen.getByRole("button", { name: /^Save/ }));
  await screen.findByText("· edited");
  const edited = (await call("ada", "GET", `${T}/comments`)).data[0];
  expect(edited).toMatchObject({ body: `Ask <@${users.bo!.id}> today`, created_at: sent.created_at });
});

it("deletes after the question, and keeps a refused comment in the box with the reason", async () => {
  await call("ada", "POST", `${T}/comments`, { body: "Old thought" });
  show();
  await screen.findByText("Old thought");
  await userEvent.click(screen.getByRole("button", { name: "Delete comment" }));
  const ask = useUiStore.getState().confirm!;
  expect(ask).toMatchObject({
    title: "Delete your comment?",
    body: "It is taken off the card for everyone who can see it.",
    confirmLabel: "Delete comment",
    danger: true,
  });
  await ask.onConfirm();
  await screen.findByText("No comments yet.");
  expect((await call("ada", "GET", `${T}/comments`)).data).toEqual([]);

  const box = screen.getByRole("textbox", { name: "Write a comment… type @ to mention someone" });
  await userEvent.click(box);
  await userEvent.paste("x".repeat(10_001));
  await userEvent.keyboard("{Control>}{Enter}{/Control}");
  await waitFor(() =>
    expect(useToastStore.getState().toasts.map((t) => t.message)).toContain("Your comment was not sent: A comment holds at most 10,000 characters."),
  );
  expect(box).toHaveValue("x".repeat(10_001));
});
