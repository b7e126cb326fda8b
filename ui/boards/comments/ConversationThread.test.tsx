// @vitest-environment jsdom
// A Missive card's conversation against the stand-in hub over HTTP: the newest message with the
// earlier ones unfolding, a reply sent into the conversation, one left as a draft, and the reason
// shown where no reply can be sent.
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, afterEach, beforeAll, beforeEach, expect, it } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import type { Board, Task } from "../../core/hub/records.ts";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useToastStore } from "../../core/toast/store.ts";
import { startStandInHub as startHub } from "../test/standInHub.ts";
import { ConversationThread } from "./ConversationThread.tsx";

let hub: { url: string; close: () => Promise<void> };
let token: string;
let board: Board;
let task: Task;
let seedPath: string;

const call = async (method: string, path: string, body?: unknown) => {
  const answer = await fetch(hub.url + path, {
    method,
    headers: { "content-type": "application/json", accept: "application/json", authorization: `Bearer ${token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await answer.text();
  return text === "" ? null : JSON.parse(text);
};

beforeAll(async () => {
  hub = await startHub();
}, 30_000);
afterAll(() => hub.close());

const thread = (reply: boolean) => ({
  messages: [
    {
      id: "m1",
      at: Date.now() - 3 * 86_400_000,
      ours: false,
      author: null,
      from: { name: "Sam Smith", address: "sam@smiths.example" },
      text: "Can we get a quote?",
      attachments: 2,
    },
    { id: "m2", at: Date.now() - 2 * 3_600_000, ours: true, author: "Ada Lovelace", from: { name: "Studio", address: "ada@studio.example" }, text: "On it." },
    { id: "m3", at: Date.now() - 10 * 60_000, ours: false, author: null, from: { name: null, address: "sam@smiths.example" }, text: "" },
  ],
  reply: reply ? { to: [{ name: "Sam Smith", address: "sam@smiths.example" }], from: { address: "ada@studio.example" }, subject: "Quote" } : null,
  reply_unavailable: reply ? null : "This conversation is closed in Missive.",
});

beforeEach(async () => {
  await fetch(`${hub.url}/__test/reset`, { method: "POST" });
  const seeded = await fetch(`${hub.url}/__test/seed`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ users: [{ name: "Ada Lovelace", email: "ada@example.com", password: "correct horse" }] }),
  }).then((r) => r.json());
  token = seeded.users[0].token;
  const connection = (await call("POST", "/api/connections", { provider: "missive", credentials: { token: "missive-token-1" } })).data;
  board = (await call("GET", "/api/boards")).data.find((b: Board) => b.provider === "missive");
  task = (await call("GET", `/api/connections/${connection.id}/boards/${encodeURIComponent(board.id)}/tasks`)).data[0];
  seedPath = `/__test/threads/${connection.id}/${encodeURIComponent(board.id)}/${encodeURIComponent(task.id)}`;
  queryClient.clear();
  useToastStore.setState({ toasts: [] } as never);
  useUiStore.setState({ replyAsDraft: false });
  configureHub({ getAuth: () => ({ hubUrl: hub.url, token }), fetch: (input, init) => fetch(input, init) });
});

afterEach(() => {
  cleanup();
  resetHub();
});

const show = () =>
  render(
    <QueryClientProvider client={queryClient}>
      <ConversationThread board={board} task={task} />
    </QueryClientProvider>,
  );
const toasts = () => useToastStore.getState().toasts.map((t) => t.message);

it("shows the newest message, unfolds the earlier ones, and sends a reply into the conversation", async () => {
  await call("PUT", seedPath, thread(true));
  show();
  const section = await screen.findByRole("region", { name: "Conversation" });
  expect(within(section).getByText("No text.")).toBeInTheDocument();
  expect(within(section).getByText("sam@smiths.example")).toBeInTheDocument();
  expect(within(section).queryByText("Can we get a quote?")).toBeNull();
  await userEvent.click(within(section).getByRole("button", { name: "2 earlier messages" }));
  expect(within(section).getByText("Can we get a quote?")).toBeInTheDocument();
  expect(within(section).getByTitle("2 attachments: open in Missive to see them")).toBeInTheDocument();
  expect(within(section).getByText("your team")).toBeInTheDocument();
  expect(within(section).getByText("3 days ago")).toBeInTheDocument();
  expect(within(section).getByText("To Sam Smith <sam@smiths.example> · from ada@studio.example")).toHaveAttribute("title", "Quote · from ada@studio.example");

  await userEvent.type(within(section).getByRole("textbox", { name: "Write a reply…" }), "Here is the quote.");
  await userEvent.click(within(section).getByRole("button", { name: /^Send/ }));
  await screen.findByText("Here is the quote.", { selector: "p" });
  expect(toasts()).toContain("Sent to Sam Smith.");
  expect(within(section).getByRole("textbox", { name: "Write a reply…" })).toHaveValue("");
  const stored = (
    await call("GET", `/api/connections/${board.connection_id}/boards/${encodeURIComponent(board.id)}/tasks/${encodeURIComponent(task.id)}/thread`)
  ).data;
  expect(stored.messages[0]).toMatchObject({ ours: true, text: "Here is the quote." });
});

it("leaves a reply as a draft in Missive when switched to drafts", async () => {
  await call("PUT", seedPath, thread(true));
  show();
  const section = await screen.findByRole("region", { name: "Conversation" });
  await userEvent.click(within(section).getByRole("switch", { name: "Leave as a draft in Missive" }));
  expect(useUiStore.getState().replyAsDraft).toBe(true);
  await userEvent.type(
    within(section).getByRole("textbox", { name: "Write a reply to leave as a draft in Missive…" }),
    "Draft for later{Control>}{Enter}{/Control}",
  );
  await act(async () => {
    for (let i = 0; i < 50 && !toasts().includes("Saved as a draft in Missive."); i++) await new Promise((r) => setTimeout(r, 20));
  });
  expect(toasts()).toContain("Saved as a draft in Missive.");
  expect((await call("GET", `${seedPath}/drafts`)).data).toMatchObject([{ text: "Draft for later" }]);
});

it("shows why no reply can be sent, and nothing for a card without a conversation", async () => {
  show();
  await act(async () => {
    await new Promise((r) => setTimeout(r, 200));
  });
  expect(screen.queryByRole("region", { name: "Conversation" })).toBeNull();
  cleanup();
  queryClient.clear();
  await call("PUT", seedPath, thread(false));
  show();
  const section = await screen.findByRole("region", { name: "Conversation" });
  expect(within(section).getByText("This conversation is closed in Missive.")).toBeInTheDocument();
  expect(within(section).queryByRole("textbox")).toBeNull();
});
