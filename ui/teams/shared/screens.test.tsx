// @vitest-environment jsdom
// The shared queue screens on a fake hub: what a plain member sees on a panel, a failed follow and
// Check now, and the sharing dialog's refusals and its switching a stopped follow back on.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { Profiler, type ReactNode } from "react";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Board, SharedQueue, SharedQueueFollow, SharedQueueItem, Task } from "../../core/hub/records.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { uiDefaults, useUiStore } from "../../core/stores/uiStore.ts";
import { keepToastsUntilDismissed, resetToasts, useToastStore } from "../../core/toast/store.ts";
import { resetSharedMemory, sharedDeps, type SharedHub } from "./links.ts";
import { SharedQueuePanel } from "./SharedQueuePanel.tsx";
import { ShareToQueueDialog, useShareStore } from "./ShareToQueueDialog.tsx";
import { resetAll } from "../../core/links/index.ts";

const ME = 5;
const NOW = Date.now();
const iso = (ms: number) => new Date(ms).toISOString();

const follow = (extra: Partial<SharedQueueFollow> = {}): SharedQueueFollow => ({
  id: 1,
  by: { id: 2, name: "Bo Brown" },
  board_id: "site",
  board_name: "Clients / Website",
  column_name: "To do",
  inbox: false,
  following: true,
  checked_at: iso(NOW - 5 * 60_000),
  error: null,
  ...extra,
});
const item = (id: number, extra: Partial<SharedQueueItem> = {}): SharedQueueItem => ({
  id,
  connection_id: "7",
  board_id: "site",
  board_name: "Website",
  task_id: `t${id}`,
  task_title: `Task ${id}`,
  provider: "native",
  taken_by: null,
  added_at: iso(NOW - 2 * 86_400_000),
  ...extra,
});
const queue = (extra: Partial<SharedQueue> = {}): SharedQueue => ({
  id: 9,
  workspace_id: 3,
  name: "Support",
  open: true,
  member_ids: [],
  team_id: null,
  created_by: 2,
  can_take: true,
  auto: false,
  follows: [follow()],
  items: [item(1), item(2, { taken_by: { id: 2, name: "Bo Brown" } })],
  ...extra,
});

let qc: QueryClient;
let sent: [string, ...unknown[]][];
let answers: Partial<Record<keyof SharedHub, (...args: never[]) => unknown>>;

function hub(): SharedHub {
  const record =
    (name: keyof SharedHub) =>
    async (...args: unknown[]) => {
      sent.push([name, ...args]);
      const answer = answers[name];
      if (!answer) throw new Error(`unexpected ${name}`);
      return (answer as (...a: unknown[]) => unknown)(...args);
    };
  return new Proxy({} as SharedHub, { get: (_t, name) => record(name as keyof SharedHub) });
}

beforeEach(() => {
  qc = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
  sent = [];
  answers = {};
  sharedDeps.set({ hub, qc, userId: () => ME, now: () => NOW, running: () => null });
  resetSharedMemory();
  resetToasts();
  keepToastsUntilDismissed();
  useUiStore.setState({ ...uiDefaults() });
  useAuthStore.setState({ user: { id: ME, name: "Ada" } });
});
afterEach(() => {
  cleanup();
  resetAll();
  useAuthStore.setState({ user: null });
});

const wrap = (node: ReactNode) => render(<QueryClientProvider client={qc}>{node}</QueryClientProvider>);
const panel = (q: SharedQueue, mayMakeBoards: boolean) =>
  wrap(<SharedQueuePanel queue={q} userId={ME} mayMakeBoards={mayMakeBoards} colour="#8B83F0" teams={[]} members={[]} />);
const toasts = () => useToastStore.getState().toasts.map((x) => [x.kind, x.message]);

describe("a queue's panel", () => {
  it("shows a plain member no remove, no auto switch and no stop on another's follow; the same queue managed shows them", () => {
    const q = queue();
    panel(q, false);
    expect(screen.getByTestId("shared-queue-line").textContent).toBe("Open to everyone · 1 waiting · Bo has 1");
    expect(screen.queryByRole("button", { name: "Remove Support?" })).toBeNull();
    expect(screen.queryByText("Auto is off: Take next between cards.")).toBeNull();
    expect(screen.queryByRole("button", { name: "Stop following" })).toBeNull();
    expect(screen.getByRole("button", { name: "Check now" })).toBeInTheDocument();
    expect(screen.getByTestId("shared-follow").textContent).toContain("To do on Website · through Bo Brown · checked 5 min ago");
    cleanup();
    panel(q, true);
    expect(screen.getByRole("button", { name: "Remove Support?" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Turn auto on" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Stop following" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Take To do off what Support follows" })).toBeInTheDocument();
  });

  it("lets a member stop a follow read through their own link", () => {
    panel(queue({ follows: [follow({ by: { id: ME, name: "Me" } })] }), false);
    expect(screen.getByTestId("shared-follow").textContent).toContain("· through you");
    expect(screen.getByRole("button", { name: "Stop following" })).toBeInTheDocument();
  });

  it("shows a failed check, and Check now toasts the error the hub answers", async () => {
    const failed = follow({ error: "Token revoked" });
    answers.checkSharedQueue = () => queue({ follows: [failed] });
    panel(queue({ follows: [failed] }), false);
    expect(screen.getByText("Last check failed: Token revoked")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Check now" }));
    await waitFor(() => expect(toasts()).toEqual([["error", "Token revoked"]]));
    expect(sent).toEqual([["checkSharedQueue", 9]]);
  });

  it("Check now says how many arrived", async () => {
    answers.checkSharedQueue = () => queue({ items: [item(1), item(2), item(3), item(4)] });
    panel(queue(), false);
    fireEvent.click(screen.getByRole("button", { name: "Check now" }));
    await waitFor(() => expect(toasts()).toEqual([["info", "Checked: 2 added to Support."]]));
    expect(qc.getQueryData<SharedQueue[]>(queryKeys.sharedQueues(3))?.[0]?.items).toHaveLength(4);
  });

  it("the window's Next up card shows a Missive item's last message, read from its conversation; other items read none", async () => {
    const mail = item(1, {
      provider: "missive",
      task_title: "Door sticks",
      unopened: true,
      wrote_back_at: iso(NOW - 60_000),
      task_summary: "Front door",
      board_id: "inbox",
      task_id: "conv-1",
    });
    answers.thread = () => ({
      messages: [
        { at: iso(NOW - 60_000), ours: false, author: null, from: { name: "Sam Smith", address: "sam@x.io" }, text: "Still   sticking,\nsorry!" },
        { at: iso(NOW - 3_600_000), ours: true, author: "Bo Brown", from: { name: "Bo", address: "bo@x.io" }, text: "Fixed?" },
      ],
      reply: null,
    });
    wrap(<SharedQueuePanel queue={queue({ items: [mail, item(2)] })} userId={ME} mayMakeBoards={false} colour="#8B83F0" teams={[]} members={[]} nextUp />);
    const card = screen.getByTestId("shared-next-up");
    expect(await within(card).findByText("Sam Smith: Still sticking, sorry!")).toBeInTheDocument();
    expect(within(card).getByLabelText("Nobody has opened it")).toBeInTheDocument();
    expect(within(card).getByText("Wrote back")).toBeInTheDocument();
    expect(sent).toEqual([["thread", "7", "inbox", "conv-1"]]);
    expect(qc.getQueryData(["thread", "7", "inbox", "conv-1"])).toMatchObject({ reply: null });
    cleanup();
    sent = [];
    wrap(<SharedQueuePanel queue={queue({ items: [item(2)] })} userId={ME} mayMakeBoards={false} colour="#8B83F0" teams={[]} members={[]} nextUp />);
    expect(screen.getByTestId("shared-next-up").textContent).toContain("Task 2");
    expect(screen.queryByTestId("shared-next-up-message")).toBeNull();
    expect(sent).toEqual([]);
  });

  it("a title opens its task in the tray walking the queue's openable items in the queue's colour, and the window steps aside", () => {
    const items = [item(1), item(2, { connection_id: null, provider: "trello" }), item(3, { board_id: "other", board_name: "Other" })];
    let stepsAside = 0;
    wrap(
      <SharedQueuePanel queue={queue({ items })} userId={ME} mayMakeBoards={false} colour="#8B83F0" teams={[]} members={[]} afterOpen={() => stepsAside++} />,
    );
    fireEvent.click(within(screen.getAllByTestId("shared-item")[1]!).getByRole("button", { name: "Task 2" }));
    expect([useUiStore.getState().openTask, stepsAside]).toEqual([null, 0]);
    fireEvent.click(within(screen.getAllByTestId("shared-item")[2]!).getByRole("button", { name: "Task 3" }));
    expect(stepsAside).toBe(1);
    const ui = useUiStore.getState();
    expect(ui.openTask).toEqual({ connection_id: "7", board_id: "other", task_id: "t3", title: "Task 3" });
    expect(ui.trayWalk).toEqual({
      kind: "queue",
      name: "Support",
      colour: "#8B83F0",
      refs: [
        { connection_id: "7", board_id: "site", task_id: "t1", task_title: "Task 1" },
        { connection_id: "7", board_id: "other", task_id: "t3", task_title: "Task 3" },
      ],
    });
    expect(ui.trayQueue).toEqual(ui.trayWalk);
  });

  it("an item someone is on shows their initials beside it: the user's own with On it, a teammate's with their name", () => {
    const members = [
      { user_id: ME, name: "Ada Lovelace" },
      { user_id: 2, name: "Bo Brown" },
    ];
    const presence = [{ user_id: 2, name: "Bo Brown", session: { board_id: "site", task_id: "t3", private: false } }] as never;
    wrap(
      <SharedQueuePanel
        queue={queue({ items: [item(1), item(3)] })}
        userId={ME}
        mayMakeBoards={false}
        colour="#8B83F0"
        teams={[]}
        members={members}
        presence={presence}
        running={{ board_id: "site", task_id: "t1" }}
      />,
    );
    const row = (id: number) => screen.getAllByTestId("shared-item").find((li) => li.dataset.item === String(id))!;
    expect(row(1).textContent).toMatch(/^Task 1ALOn itTake this one/);
    expect(row(3).textContent).toMatch(/^Task 3BBBo BrownTake this one/);
  });

  it("holds an item for a teammate: the note shows and its own take button does not", () => {
    const until = new Date(NOW + 30 * 60_000);
    const hh = `${String(until.getHours()).padStart(2, "0")}:${String(until.getMinutes()).padStart(2, "0")}`;
    panel(queue({ items: [item(1, { held_for: { id: 2, name: "Bo Brown" }, held_until: until.toISOString() }), item(3)] }), false);
    const rows = screen.getAllByTestId("shared-item");
    expect(within(rows[0]!).getByText(`Held for Bo Brown until ${hh}`)).toBeInTheDocument();
    expect(within(rows[0]!).queryByRole("button", { name: "Take this one, not the next" })).toBeNull();
    expect(within(rows[1]!).getByRole("button", { name: "Take this one, not the next" })).toBeInTheDocument();
  });
});

describe("a long queue's rows", () => {
  // jsdom lays nothing out: the scrolling box shows 400 px, the list starts 100 px down it, and a
  // drawn row measures 60 px (more than a row is guessed at before it is drawn).
  let scrolled = 0;
  const rowPx = 60;
  beforeEach(() => {
    scrolled = 0;
    vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
      const rect = (top: number, height: number) => ({ top, bottom: top + height, height, left: 0, right: 400, width: 400, x: 0, y: top, toJSON: () => ({}) });
      if (this.getAttribute("data-testid") === "box") return rect(0, 400);
      if (this.getAttribute("data-testid") === "shared-items") return rect(100 - scrolled, 100_000);
      if (this.hasAttribute("data-item")) return rect(0, rowPx);
      return rect(0, 0);
    });
  });
  afterEach(() => vi.restoreAllMocks());

  const drawnIds = () => screen.getAllByTestId("shared-item").map((row) => Number(row.getAttribute("data-item")));
  const scrollTo = (top: number) => {
    scrolled = top;
    fireEvent.scroll(screen.getByTestId("box"));
  };

  it("draws only the rows near the view, again only when others come near, and keeps the height of the rest", async () => {
    const items = Array.from({ length: 1000 }, (_, i) => item(i + 1));
    let commits = 0;
    wrap(
      <div data-testid="box" style={{ overflowY: "auto" }}>
        <Profiler id="panel" onRender={() => commits++}>
          <SharedQueuePanel queue={queue({ items })} userId={ME} mayMakeBoards={false} colour="#8B83F0" teams={[]} members={[]} />
        </Profiler>
      </div>,
    );
    const list = screen.getByTestId("shared-items");
    expect(list.getAttribute("data-count")).toBe("1000");
    const atTop = drawnIds();
    expect(atTop[0]).toBe(1);
    expect(atTop.length).toBeLessThan(40);

    // Less than a row on: the same rows stay within reach, so nothing is drawn again.
    scrollTo(10);
    await act(async () => {});
    const near = drawnIds();
    const before = commits;
    for (const top of [20, 40, 55]) scrollTo(top);
    await act(async () => {});
    expect(commits).toBe(before);
    expect(drawnIds()).toEqual(near);

    // Far down: the rows there are drawn, the first ones are not, and the spacers stand in for the
    // rest (measured rows at their own height, the others guessed) so the rows sit where the view is.
    scrollTo(30_000);
    await act(async () => {});
    const far = drawnIds();
    expect(far).not.toContain(1);
    expect(far.length).toBeLessThan(40);
    expect(far).toEqual(Array.from({ length: far.length }, (_, i) => far[0] + i));
    const [above, below] = [...list.querySelectorAll<HTMLElement>(":scope > li[aria-hidden]")].map((li) => parseFloat(li.style.height));
    const viewTop = 30_000 - 100;
    expect(above).toBeLessThanOrEqual(viewTop);
    expect(above + far.length * rowPx).toBeGreaterThanOrEqual(viewTop + 400);
    // Rows drawn before count at their measured 60 px, rows never drawn at the 52 px guess.
    expect(above).toBeGreaterThanOrEqual((far[0] - 1) * 52 + near.length * (rowPx - 52));
    expect(above).toBeLessThan((far[0] - 1) * rowPx);
    const after = 1000 - far[far.length - 1];
    expect(below).toBeGreaterThanOrEqual(after * 52);
    expect(below).toBeLessThan(after * rowPx);
  });
});

describe("the follow suggestion", () => {
  const inboxBoard = {
    id: "mail",
    connection_id: "7",
    name: "Support mail",
    provider: "missive",
    creatable: false,
    columns: [
      { id: "inbox", name: "Inbox", kind: "todo", color: null },
      { id: "closed", name: "Closed", kind: "done", color: null },
    ],
  } as unknown as Board;
  const mail = (id: string, column = "inbox"): Task =>
    ({
      id,
      connection_id: "7",
      board_id: "mail",
      column_id: column,
      parent_id: null,
      title: `Mail ${id}`,
      labels: [],
      assignees: [],
      start_at: null,
      due_at: null,
      allotted_minutes: null,
      updated_at: iso(NOW),
    }) as Task;

  it("on an inbox asks to check the column's other conversations, then adds only those waiting on a reply", async () => {
    qc.setQueryData(queryKeys.boards, [inboxBoard]);
    qc.setQueryData(queryKeys.tasks("7", "mail"), [mail("m1"), mail("m2"), mail("m3"), mail("m4", "closed")]);
    const q = queue({ follows: [], created_by: ME, items: [item(1, { board_id: "mail", task_id: "m1", provider: "missive" })] });
    answers.updateSharedQueue = () => q;
    answers.addToSharedQueue = () => q;
    const checked: string[][] = [];
    sharedDeps.set({ checkReplies: async (_b, ids) => (checked.push([...ids]), ["m3"]) });
    panel(q, true);
    const suggestion = await screen.findByTestId("shared-follow-suggestion");
    expect(suggestion.textContent).toContain("Not following a column. All of these are from Inbox on Support mail.");
    fireEvent.click(within(suggestion).getByRole("button", { name: "Follow Inbox" }));
    const asked = useToastStore.getState().confirm!;
    expect([asked.title, asked.body, asked.confirmLabel, asked.other?.label]).toEqual([
      "Support: follow Inbox on Support mail?",
      "From now on, new emails and customer replies there join the front of Support, for everyone. 2 more are in Inbox and not in it: they can be checked for replies, and those waiting on you added to the end.",
      "From now on",
      "Also check the 2 there",
    ]);
    act(() => asked.other!.onPick());
    await waitFor(() => expect(toasts()).toEqual([["success", "Support follows Inbox, and 1 added to the end."]]));
    expect(checked).toEqual([["m2", "m3"]]);
    expect(
      sent.map(([name, , body]) => [
        name,
        name === "addToSharedQueue" ? (body as { task_id: string }[]).map((i) => i.task_id) : (body as { follow: { inbox: boolean } }).follow.inbox,
      ]),
    ).toEqual([
      ["updateSharedQueue", true],
      ["addToSharedQueue", ["m3"]],
    ]);
  });
});

const board: Board = {
  id: "site",
  connection_id: "7",
  name: "Website",
  provider: "native",
  creatable: true,
  columns: [
    { id: "todo", name: "To do", kind: "todo", color: null },
    { id: "done", name: "Done", kind: "done", color: null },
  ],
} as unknown as Board;
const task = (id: string): Task => ({
  id,
  connection_id: "7",
  board_id: "site",
  column_id: "todo",
  parent_id: null,
  title: `Card ${id}`,
  labels: [],
  assignees: [],
  start_at: null,
  due_at: null,
  allotted_minutes: null,
});

describe("Add to a shared queue", () => {
  const open = (tasks: Task[], queues: SharedQueue[]) => {
    qc.setQueryData(queryKeys.sharedQueues(3), queues);
    qc.setQueryData(queryKeys.workspace(3), {
      id: 3,
      members: [
        { user_id: ME, name: "Ada" },
        { user_id: 2, name: "Bo Brown" },
      ],
    });
    wrap(<ShareToQueueDialog />);
    act(() => useShareStore.getState().open({ board, workspaceId: 3, tasks, follow: { column_ids: ["todo"], column_name: "To do" } }));
  };

  it("refuses a new queue for chosen people with nobody ticked, sending nothing", async () => {
    open([task("a"), task("b")], []);
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("2 tasks from Website. Whoever takes one has it to themselves.")).toBeInTheDocument();
    fireEvent.change(within(dialog).getByPlaceholderText("Support inbox, Monday"), { target: { value: "Help" } });
    fireEvent.click(within(dialog).getByRole("radio", { name: "Chosen people" }));
    const me = within(dialog).getByRole("checkbox", { name: "Ada (you)" });
    expect(me).toBeChecked();
    fireEvent.click(me);
    fireEvent.click(within(dialog).getByRole("button", { name: "Make the queue" }));
    expect(await within(dialog).findByText("Choose at least one person it is for.")).toBeInTheDocument();
    expect(sent).toEqual([]);
  });

  it("makes a new queue with the items and the follow, and says how many wait", async () => {
    answers.createSharedQueue = () => queue({ id: 12, name: "Help", items: [item(1), item(2)], created_by: ME });
    open([task("a"), task("b")], []);
    const dialog = await screen.findByRole("dialog");
    fireEvent.change(within(dialog).getByPlaceholderText("Support inbox, Monday"), { target: { value: "  Help " } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Make the queue" }));
    await waitFor(() => expect(toasts()).toEqual([["success", "Help made with 2 tasks. Take the next from Team."]]));
    expect(sent).toEqual([
      [
        "createSharedQueue",
        3,
        {
          name: "Help",
          open: true,
          items: ["a", "b"].map((id) => ({ connection_id: "7", board_id: "site", board_name: "Website", task_id: id, task_title: `Card ${id}` })),
          follow: { connection_id: "7", board_id: "site", board_name: "Website", column_ids: ["todo"], column_name: "To do", inbox: false },
        },
      ],
    ]);
    expect(useUiStore.getState().sharedWork).toMatchObject({ queue_id: 12, item: null });
  });

  it("switches a stopped follow of an empty column back on instead of adding another", async () => {
    const stopped = queue({ follows: [follow({ id: 4, following: false, board_name: "Website" })] });
    answers.updateSharedQueue = () => queue({ follows: [follow({ id: 4, following: true })] });
    open([], [stopped]);
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Nothing is in To do on Website right now: the queue can watch it and take whatever arrives.")).toBeInTheDocument();
    fireEvent.click(within(dialog).getByRole("button", { name: "Follow To do" }));
    await waitFor(() => expect(toasts()).toEqual([["success", "Support follows To do on Website as well."]]));
    expect(sent).toEqual([["updateSharedQueue", 9, { following: true, follow_id: 4 }]]);
  });
});
