// @vitest-environment jsdom
// The follow views drawn: the lining-up dialog's progress, Cancel and Start when ready; the queue
// window's follow rows, the suggestion with its question, and the dropped follows.
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { QueryClient } from "@tanstack/react-query";
import type { Board, Task } from "../../core/hub/records.ts";
import { uiDefaults, useUiStore } from "../../core/stores/uiStore.ts";
import { useTeamsStore } from "../store.ts";
import { resetToasts, useToastStore } from "../../core/toast/store.ts";
import { followDeps } from "./operations.ts";
import { FollowSection, LiningUpDialog, ListPathName } from "./FollowViews.tsx";
import type { QueueFollow } from "./rules.ts";
import { resetAll } from "../../core/links/index.ts";

const board = {
  connection_id: "1",
  id: "b1",
  name: "Clients / Acme / Website",
  provider: "native",
  creatable: true,
  parents_as_headings: false,
  columns: [
    { id: "todo", name: "To do", kind: "todo", color: null },
    { id: "done", name: "Done", kind: "done", color: null },
  ],
} as unknown as Board;
const task = (id: string, column = "todo") => ({ id, connection_id: "1", board_id: "b1", column_id: column, parent_id: null, title: `Task ${id}` }) as Task;
const item = (id: string) => ({ connection_id: "1", board_id: "b1", board_name: board.name, task_id: id, task_title: `Task ${id}` });
let qc: QueryClient;

beforeEach(() => {
  qc = new QueryClient();
  followDeps.set({ qc, hub: () => ({ latestIsOurs: async () => false }) });
  useUiStore.setState({ ...uiDefaults() });
  resetToasts();
});
afterEach(() => resetAll());

describe("LiningUpDialog", () => {
  const lining = { board_name: "Support", total: 7, checked: 3, waiting: 2, hidden: false, adding: false };

  it("shows the check's progress and hides with Start when ready", async () => {
    useTeamsStore.setState({ liningUp: lining });
    render(<LiningUpDialog />);
    expect(screen.getByRole("dialog", { name: "Lining up your queue" })).toBeTruthy();
    expect(screen.getByText("Checking which conversations in Support are waiting on a reply. The first one starts as soon as this is done.")).toBeTruthy();
    expect(screen.getByText("3 of 7 checked · 2 waiting on you")).toBeTruthy();
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("43");
    await userEvent.click(screen.getByRole("button", { name: "Start when ready" }));
    expect(useTeamsStore.getState().liningUp).toMatchObject({ hidden: true });
    expect(useToastStore.getState().toasts.map((t) => t.message)).toEqual(["Your queue starts by itself once Support is checked."]);
  });

  it("says the waiting ones join the end while adding, and Cancel ends it", async () => {
    useTeamsStore.setState({ liningUp: { ...lining, adding: true } });
    render(<LiningUpDialog />);
    expect(screen.getByText(/Those that are join the end of your queue when this is done\./)).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(useTeamsStore.getState().liningUp).toBeNull();
  });
});

describe("FollowSection", () => {
  it("lists follows with their notes and stops one", async () => {
    const follow: QueueFollow = { connection_id: "1", board_id: "b1", board_name: board.name, column_id: "todo", column_name: "To do", seen: {} };
    const inbox: QueueFollow = { connection_id: "1", board_id: "mb", board_name: "Support", column_id: "inbox", column_name: "Inbox", inbox: true, seen: {} };
    useUiStore.getState().setQueueFollows([follow, inbox]);
    render(<FollowSection queue={[]} />);
    const rows = screen.getAllByTestId("follow-row");
    expect(rows.map((r) => r.textContent)).toEqual([
      "To do on WebsiteNew cards there join the end.Stop following",
      "Inbox on SupportWhatever arrives there joins the front.Stop following",
    ]);
    expect(rows[0].getAttribute("title")).toBe("To do on Clients / Acme / Website");
    expect(screen.getByRole("switch", { name: "Work the inbox oldest first" }).getAttribute("aria-checked")).toBe("true");
    await userEvent.click(screen.getAllByRole("button", { name: "Stop following" })[0]);
    expect(useUiStore.getState().queueFollows).toEqual([inbox]);
  });

  it("suggests following the one column the queue came from, asking when others wait there", async () => {
    qc.setQueryData(["boards"], [board]);
    qc.setQueryData(["tasks", "1", "b1"], [task("a"), task("b"), task("c"), task("d", "done")]);
    followDeps.set({ cachedQueue: () => [item("a"), item("b")] });
    render(<FollowSection queue={[item("a"), item("b")]} />);
    expect(screen.getByText("All of these are from To do on Clients / Acme / Website. Follow it to keep adding what arrives there.")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Follow To do" }));
    const asked = useToastStore.getState().confirm!;
    expect(asked).toMatchObject({
      title: "Follow To do on Clients / Acme / Website?",
      body: "From now on, new cards there join the end of your queue. 1 more are in To do and not in your queue: they can be added to the end too.",
      confirmLabel: "From now on",
      other: { label: "Also add the 1 there" },
    });
    await asked.onConfirm();
    expect(useUiStore.getState().queueFollows.map((f) => f.column_id)).toEqual(["todo"]);
    expect(useUiStore.getState().queueFollows[0].out).toEqual(["c"]);
  });

  it("without follows or a suggestion: the hand-lined note and the dropped follows to follow again", async () => {
    const dropped: QueueFollow = { connection_id: "1", board_id: "b1", board_name: "Website", column_id: "todo", column_name: "To do", seen: {} };
    useUiStore.setState({ lastQueueFollows: [dropped] });
    render(<FollowSection queue={[]} />);
    expect(screen.getByText(/Not following a column: these were lined up by hand\./)).toBeTruthy();
    expect(screen.getByText("Not following")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Follow again" }));
    expect(useUiStore.getState().queueFollows).toEqual([dropped]);
  });
});

describe("ListPathName", () => {
  it.each([
    ["Website", false, ["Website"]],
    ["Clients / Acme / Website", false, ["Clients / Acme /", "Website"]],
    ["Clients / Acme / Website", true, ["Clients / Acme", "Website"]],
  ])("draws %j (stacked %s) as %j with the whole name as tooltip", (name, stacked, parts) => {
    const { container } = render(<ListPathName name={name} stacked={stacked} />);
    const root = container.firstElementChild!;
    expect(root.getAttribute("title")).toBe(name);
    const leaves = root.children.length > 0 ? [...root.children].map((c) => c.textContent) : [root.textContent];
    expect(leaves).toEqual(parts);
  });
});
