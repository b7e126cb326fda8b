// @vitest-environment jsdom
// The ask dialog against a request hub the test answers: a missing choice, a refusal placed under
// its field, the open-request panel with its three ways on, and a plain send.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { HubError } from "../../core/hub/errors.ts";
import type { Board, Task, TaskRequest, Workspace } from "../../core/hub/records.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { uiDefaults, useUiStore } from "../../core/stores/uiStore.ts";
import { useTeamsStore } from "../store.ts";
import { keepToastsUntilDismissed, resetToasts, useToastStore } from "../../core/toast/store.ts";
import { requestDeps, type RequestHub } from "./links.ts";
import { RequestDraftDialog } from "./RequestDraftDialog.tsx";
import { resetAll } from "../../core/links/index.ts";

const open: TaskRequest = {
  id: 5,
  workspace_id: 1,
  status: "deferred",
  kind: "next",
  note: null,
  from: { user_id: 1, name: "Ada Lovelace" },
  to: { user_id: 2, name: "Bo Brown" },
  board_id: "site",
  board_name: "Website",
  task_id: "t9",
  task_title: "Old thing",
  items: [],
  created_at: "2026-03-02T09:00:00.000Z",
  expected_at: null,
  answer_note: null,
};
const board = {
  connection_id: "1",
  id: "site",
  name: "Website",
  columns: [
    { id: "todo", name: "To do", kind: "todo", color: null },
    { id: "done", name: "Done", kind: "done", color: null },
  ],
  shared: { workspace_id: 1 },
} as unknown as Board;
const tasks = [
  { id: "t1", connection_id: "1", board_id: "site", column_id: "todo", title: "Fix the footer" },
  { id: "t2", connection_id: "1", board_id: "site", column_id: "done", title: "Done already" },
] as Task[];
const workspace = {
  id: 1,
  name: "Studio",
  role: "owner",
  members: [
    { user_id: 1, name: "Ada Lovelace", role: "owner", colour: null },
    { user_id: 2, name: "Bo Brown", role: "member", colour: null },
  ],
} as unknown as Workspace;

let sends: Record<string, unknown>[];
let answers: Array<() => Promise<TaskRequest>>;
let withdrawn: number[];

function show(draft: { task_id?: string } = {}) {
  const qc = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
  qc.setQueryData(["boards"], [board]);
  qc.setQueryData(["tasks", "1", "site"], tasks);
  qc.setQueryData(["workspace", 1], workspace);
  requestDeps.set({
    qc,
    hub: () =>
      ({
        sendTaskRequest: (_w: number, body: Record<string, unknown>) => {
          sends.push(body);
          return (answers.shift() ?? (async () => ({ ...open, id: 9, status: "open" })))();
        },
        withdrawTaskRequest: async (id: number) => void withdrawn.push(id),
      }) as unknown as RequestHub,
  });
  useTeamsStore.setState({ requestDraft: { workspace_id: 1, board_id: "site", task_id: draft.task_id ?? "" } });
  render(
    <QueryClientProvider client={qc}>
      <RequestDraftDialog />
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  sends = [];
  answers = [];
  withdrawn = [];
  resetToasts();
  keepToastsUntilDismissed();
  useUiStore.setState({ ...uiDefaults() });
  useAuthStore.setState({ user: { id: 1, name: "Ada Lovelace", email: "a@x" } as never, token: "t" });
});
afterEach(() => resetAll());

it("asks for who and which task before sending, and lists only open tasks", async () => {
  show();
  await userEvent.click(await screen.findByRole("button", { name: "Send request" }));
  expect(screen.getByText("Choose who to ask.")).toBeInTheDocument();
  expect(screen.getByText("Choose the task to pick up.")).toBeInTheDocument();
  expect(screen.queryByRole("option", { name: "Done already" })).toBeNull();
  expect(sends).toEqual([]);
});

it("places a refusal of the recipient under Who and keeps the dialog open", async () => {
  answers.push(async () => {
    throw new HubError(422, { message: "Choose a teammate in this space.", errors: { to_user_id: ["Choose a teammate in this space."] } });
  });
  show({ task_id: "t1" });
  await userEvent.click(await screen.findByRole("button", { name: "Bo Brown" }));
  await userEvent.click(screen.getByRole("button", { name: "Send request" }));
  expect(await screen.findByText("Choose a teammate in this space.")).toBeInTheDocument();
  expect(useTeamsStore.getState().requestDraft).not.toBeNull();
  expect(useToastStore.getState().toasts).toEqual([]);
});

it.each([
  ["Keep it", [], 0, true],
  ["Withdraw it and send this one", [5], 2, false],
  ["Add this to their queue", [], 2, false],
])("shows the open request on a 409; %s", async (choice, withdrawals, sendCount, stillOpen) => {
  answers.push(async () => {
    throw new HubError(409, { message: "You already have a request open with Bo Brown.", data: open });
  });
  show({ task_id: "t1" });
  await userEvent.click(await screen.findByRole("button", { name: "Bo Brown" }));
  await userEvent.click(screen.getByRole("button", { name: "Send request" }));
  expect(await screen.findByText(/You already have a request open with Bo Brown: “Old thing” on Website · after their current block\./)).toBeInTheDocument();
  expect(screen.getByRole("button", { name: "Send request" })).toBeDisabled();
  await userEvent.click(screen.getByRole("button", { name: choice }));
  await waitFor(() => expect(sends).toHaveLength(sendCount === 0 ? 1 : sendCount));
  expect(withdrawn).toEqual(withdrawals);
  if (choice === "Add this to their queue") expect(sends[1]).toMatchObject({ append: true, task_id: "t1" });
  await waitFor(() => expect(useTeamsStore.getState().requestDraft !== null).toBe(stillOpen));
});

it("sends the task with the trimmed note and closes", async () => {
  show({ task_id: "t1" });
  await userEvent.click(await screen.findByRole("button", { name: "Bo Brown" }));
  await userEvent.click(screen.getByRole("radio", { name: "As soon as you can" }));
  await userEvent.type(screen.getByPlaceholderText("Anything they should know"), "  before Friday ");
  await userEvent.click(screen.getByRole("button", { name: "Send request" }));
  await waitFor(() => expect(useTeamsStore.getState().requestDraft).toBeNull());
  expect(sends).toEqual([{ to_user_id: 2, board_id: "site", task_id: "t1", kind: "now", note: "before Friday" }]);
  expect(useToastStore.getState().toasts.map((t) => t.message)).toEqual(["Asked Bo Brown to pick up “Fix the footer”."]);
});
