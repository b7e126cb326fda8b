// @vitest-environment jsdom
// How did it go? saves the note on blur and a reason chip at once; Booked in sends the first day.
import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { queryClient } from "../../core/cache/queryClient.ts";
import { configureHub } from "../../core/hub/index.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Board, Job } from "../../core/hub/records.ts";
import { BookedIn, HowDidItGo, peopleOnOpenSteps, WhosOnTheJob } from "./JobSections.tsx";
import { jobLinks, jobSlots } from "./links.ts";
import { openStepPeople } from "./JobHeader.tsx";
import { resetAll } from "../../core/links/index.ts";

let sent: unknown[] = [];
const job = (over: Partial<Job> = {}): Job => ({
  name: "Flat 2",
  connection_id: "1",
  board_id: "b1",
  currency: "GBP",
  quote: 100,
  prices_hidden: false,
  chained: false,
  extras_need_ok: true,
  bill_travel: false,
  yours: true,
  completed_at: null,
  preset_id: null,
  preset_name: null,
  next_task_id: null,
  note: null,
  starts_on: null,
  ends_on: null,
  steps: [],
  sections: [],
  totals: { actual_seconds: 7200 },
  compare: { usual_seconds: 3600, usual_over_seconds: null, jobs: 2 },
  invoice: { pending: null, quote: null },
  ...over,
});

beforeEach(() => {
  sent = [];
  configureHub({
    getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }),
    fetch: async (_input, init) => {
      if (init?.method === "PATCH") sent.push(JSON.parse(String(init.body)));
      return new Response(JSON.stringify({ data: job() }), { status: 200, headers: { "content-type": "application/json" } });
    },
  });
});
afterEach(() => {
  cleanup();
  queryClient.clear();
});

const wrap = (node: React.ReactNode) => render(<QueryClientProvider client={queryClient}>{node}</QueryClientProvider>);

it("asks why when the job ran long, and saves the note on blur", async () => {
  wrap(<HowDidItGo job={job()} />);
  expect(screen.getByText("Took 1h longer than usual.")).toBeTruthy();
  const field = screen.getByLabelText("How did it go?");
  expect(field.getAttribute("placeholder")).toBe("A sentence on why, while it is fresh");
  // A chip without a text or a stored note waits for the text.
  fireEvent.click(screen.getByRole("button", { name: "Scope changed" }));
  fireEvent.change(field, { target: { value: "  The tiles came late  " } });
  fireEvent.blur(field);
  await waitFor(() => expect(sent).toEqual([{ note: { body: "The tiles came late", tag: "scope" } }]));
});

it("sends a reason at once when a note is stored, and null when the text is emptied", async () => {
  wrap(<HowDidItGo job={job({ note: { body: "Late", tag: null, user_id: 1, user_name: "Ada" } })} />);
  fireEvent.click(screen.getByRole("button", { name: "Client" }));
  await waitFor(() => expect(sent).toEqual([{ note: { body: "Late", tag: "client" } }]));
  fireEvent.click(screen.getByRole("button", { name: "Client" }));
  const field = screen.getByLabelText("How did it go?");
  fireEvent.change(field, { target: { value: "" } });
  fireEvent.blur(field);
  await waitFor(() => expect(sent).toEqual([{ note: { body: "Late", tag: "client" } }, { note: { body: "Late", tag: null } }, { note: null }]));
});

it("books the first day, and hides the days from others while none is set", async () => {
  const { unmount } = wrap(<BookedIn job={job({ yours: false })} mayEdit={false} />);
  expect(screen.queryByText(/Booked in/)).toBeNull();
  unmount();
  wrap(<BookedIn job={job()} mayEdit />);
  expect(screen.queryByText("Last day")).toBeNull();
  fireEvent.click(screen.getByRole("button", { name: "Pick from a calendar" }));
  fireEvent.change(screen.getByLabelText("First day"), { target: { value: "2026-12-21" } });
  await waitFor(() => expect(sent).toEqual([{ starts_on: "2026-12-21" }]));
});

it("shows a booked range with its length, and clears the last day as null", async () => {
  wrap(<BookedIn job={job({ starts_on: "2026-12-21", ends_on: "2026-12-23" })} mayEdit />);
  expect(screen.getByText(/Booked in · .* \(3 days\)/)).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Clear last day" }));
  await waitFor(() => expect(sent).toEqual([{ ends_on: null }]));
});

it("refuses a last day before the first without sending it", async () => {
  wrap(<BookedIn job={job({ starts_on: "2026-12-21", ends_on: null })} mayEdit />);
  const pickers = screen.getAllByRole("button", { name: "Pick from a calendar" });
  fireEvent.click(pickers[pickers.length - 1]!);
  fireEvent.change(screen.getByLabelText("Last day"), { target: { value: "2026-12-19" } });
  expect(await screen.findByRole("alert")).toBeTruthy();
  expect(sent).toEqual([]);
});

describe("the people on every open step", () => {
  const t = (column: string, ids: number[]) => ({ column_id: column, assignees: ids.map((id) => ({ id, name: `P${id}` })) });
  it.each<[string, ReturnType<typeof t>[], string[]]>([
    ["only those on every open step", [t("todo", [1, 2]), t("doing", [2, 3]), t("done", [4])], ["2"]],
    ["done steps do not count", [t("todo", [1]), t("done", [])], ["1"]],
    ["nobody without open steps", [t("done", [1])], []],
  ])("%s", (_name, tasks, expected) => {
    expect(peopleOnOpenSteps(tasks, new Set(["done"]))).toEqual(expected);
  });
});

describe("the people on the strip", () => {
  it("lists everyone on a step not done yet, once each", () => {
    const tasks = [
      {
        column_id: "todo",
        assignees: [
          { id: 1, name: "Ada" },
          { id: 2, name: "Bo" },
        ],
      },
      { column_id: "doing", assignees: [{ id: 2, name: "Bo" }] },
      { column_id: "done", assignees: [{ id: 3, name: "Cy" }] },
    ];
    expect(openStepPeople(tasks, new Set(["done"]))).toEqual([
      { id: "1", name: "Ada" },
      { id: "2", name: "Bo" },
    ]);
  });
});

describe("who’s on the job", () => {
  const board = {
    connection_id: "1",
    id: "b1",
    name: "Flat 2",
    provider: "native",
    assignable: true,
    link: null,
    time_only: false,
    job: null,
    columns: [
      { id: "todo", name: "To do", kind: "todo" },
      { id: "done", name: "Done", kind: "done" },
    ],
  } as unknown as Board;
  const steps = [
    {
      id: "t1",
      title: "Strip",
      column_id: "todo",
      assignees: [
        { id: 7, name: "Ada" },
        { id: 8, name: "Bo" },
      ],
    },
    { id: "t2", title: "Paint", column_id: "todo", assignees: [{ id: 7, name: "Ada" }] },
    { id: "t3", title: "Survey", column_id: "done", assignees: [{ id: 9, name: "Cy" }] },
  ];
  beforeEach(() => {
    queryClient.setQueryData(queryKeys.tasks("1", "b1"), steps);
    // The board's steps are read again once they are given to someone.
    configureHub({
      getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }),
      fetch: async (input, init) => {
        if (init?.method === "PATCH") sent.push(JSON.parse(String(init.body)));
        const body = String(input).includes("/tasks") ? steps : job();
        return new Response(JSON.stringify({ data: body }), { status: 200, headers: { "content-type": "application/json" } });
      },
    });
  });
  afterEach(() => resetAll());

  it("shows nothing while no area offers the board's people", () => {
    wrap(<WhosOnTheJob job={job()} board={board} />);
    expect(screen.queryByText("Who’s on the job")).toBeNull();
  });

  it("offers who is on every open step and gives the steps to those chosen, by the ids the hub lists them with", async () => {
    const shown: (readonly string[])[] = [];
    jobSlots.fill("peoplePicker", ({ chosen, change }) => {
      shown.push(chosen);
      return <button onClick={() => change(["7", "9", "x"])}>Pick</button>;
    });
    jobLinks.set({ useBoardPeople: () => ({ data: [{ id: 7 }, { id: 8 }, { id: 9 }] }) });
    wrap(<WhosOnTheJob job={job()} board={board} />);
    expect(screen.getByText("Who’s on the job")).toBeTruthy();
    expect(shown.at(-1)).toEqual(["7"]);
    fireEvent.click(screen.getByText("Pick"));
    await waitFor(() => expect(sent).toEqual([{ assignees: [7, 9, "x"] }]));
  });
});
