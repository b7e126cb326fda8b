// @vitest-environment jsdom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { createRef, Profiler, useState, type ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import type { Board } from "../../core/hub/records.ts";
import { board, cols } from "../test/fixtures.ts";
import { readEntry } from "./model/entry.ts";
import { TaskDates } from "./TaskDates.tsx";
import { TaskEntry, type TaskEntryHandle, type TaskEntryValue } from "./TaskEntry.tsx";

const NOW = Date.UTC(2026, 11, 16, 10);
const ZONE = "Europe/London";
const work = board({ id: "work", name: "Work", dates: { start: true, due: true, time: true }, assignable: false });
const home = board({
  id: "home",
  name: "Home",
  assignable: false,
  dates: { start: true, due: true, time: true },
  columns: [
    { id: "h-todo", name: "To do", kind: "todo", color: null },
    { id: "h-doing", name: "Doing", kind: "doing", color: null },
  ],
});
const github = board({ id: "gh", name: "Repo", provider: "github", assignable: false, dates: { start: false, due: true, time: false } });
const boards = [work, home, github];

describe("readEntry", () => {
  const read = (text: string, defaultBoard: Board | null = work) => readEntry(text, { boards, defaultBoard, now: NOW, timezone: ZONE, dayFirst: true });

  it("pairs a typed board with its own column, not the default board's", () => {
    const r = read("Call Sam tomorrow 2pm, 45 min #home @Home in Doing");
    expect([r.board?.id, r.typedBoard, r.columnId, r.parsed.title]).toEqual(["home", true, "h-doing", "Call Sam"]);
    expect(r.fields).toEqual({ start_at: "2026-12-17T14:00:00.000Z", start_has_time: true, labels: ["home"], allotted_minutes: 45 });
  });

  it("reads a column of the default board when no board is typed", () => {
    const r = read("Call Sam in Doing");
    expect([r.board?.id, r.typedBoard, r.columnId, r.parsed.title]).toEqual(["work", false, "doing", "Call Sam"]);
  });

  it("falls back to the first to-do column and reports what a board cannot keep", () => {
    const r = read("Fix it friday #bug 2h @Repo");
    expect([r.board?.id, r.columnId]).toEqual(["gh", "todo"]);
    // Labels and allotted time stay with native boards.
    expect(r.unsupported).toEqual(["start", "label", "duration"]);
    expect(r.fields).toEqual({});
  });

  it("keeps everything out of the fields without a board", () => {
    const r = read("Fix it friday", null);
    expect([r.board, r.columnId, r.unsupported]).toEqual([null, "", ["start"]]);
  });
});

const chip = (kind: string) => document.querySelector(`[data-token="${kind}"]`);

function mount(props: Partial<Parameters<typeof TaskEntry>[0]> = {}) {
  const ref = createRef<TaskEntryHandle>();
  const onSubmit = vi.fn<(v: TaskEntryValue, how: { shift: boolean }) => void>();
  const qc = new QueryClient();
  const wrap = (children: ReactNode) => <QueryClientProvider client={qc}>{children}</QueryClientProvider>;
  const view = render(
    wrap(
      <TaskEntry
        ref={ref}
        boards={boards}
        defaultBoard={work}
        timezone={ZONE}
        now={() => NOW}
        onSubmit={onSubmit}
        onDefaultBoardChange={() => undefined}
        {...props}
      />,
    ),
  );
  const input = screen.getByRole("textbox") as HTMLInputElement;
  const type = (text: string) => fireEvent.change(input, { target: { value: text, selectionStart: text.length } });
  return { ref, onSubmit, input, type, view };
}

describe("TaskEntry", () => {
  it("shows a chip per phrase that puts its words back when removed", () => {
    const { input, type, onSubmit } = mount();
    type("Call Sam tomorrow 2pm, 45 min");
    expect(chip("start")).toHaveAttribute("title", "Start");
    expect(chip("start")).toHaveTextContent("Tomorrow 14:00");
    expect(chip("duration")).toHaveAttribute("title", "Allotted time");
    expect(document.querySelector('mark[data-kind="duration"]')).toHaveTextContent("45 min");
    fireEvent.click(screen.getByRole("button", { name: "Remove Tomorrow 14:00" }));
    expect(chip("start")).toBeNull();
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onSubmit.mock.calls[0][0].parsed.title).toBe("Call Sam tomorrow 2pm");
    expect(onSubmit.mock.calls[0][0].fields).toEqual({ allotted_minutes: 45 });
  });

  it("marks what the board cannot keep as struck through", () => {
    const { type } = mount();
    type("Fix friday 2h @Repo");
    const start = chip("start")!;
    expect(start).toHaveAttribute("title", "This board can’t store that");
    expect(start.className).toContain("line-through");
    expect(chip("board")).toHaveAttribute("title", "Board");
  });

  it("shows the default board's picker only while no board is typed", () => {
    const { type } = mount();
    expect(screen.getByTitle("New tasks go to this board. Click to change, or type @ and a board name.")).toHaveTextContent("Work");
    type("Fix @Home");
    expect(screen.queryByTitle("New tasks go to this board. Click to change, or type @ and a board name.")).toBeNull();
  });

  it("refuses an empty title", () => {
    const { input, type, onSubmit } = mount();
    type("tomorrow 2pm");
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onSubmit).not.toHaveBeenCalled();
    expect(screen.getByRole("alert")).toHaveTextContent("Give the task a title.");
    type("Plan tomorrow 2pm");
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onSubmit).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["Enter adds", { key: "Enter" }, { shift: false, alt: false, mod: false }],
    ["Ctrl+Enter adds and starts", { key: "Enter", ctrlKey: true }, { shift: false, alt: false, mod: true }],
    ["Cmd+Enter adds and starts", { key: "Enter", metaKey: true }, { shift: false, alt: false, mod: true }],
    ["Shift+Enter is left alone", { key: "Enter", shiftKey: true }, null],
    ["Alt+Enter is left alone", { key: "Enter", altKey: true }, null],
  ])("%s", (_name, key, how) => {
    const { input, type, onSubmit } = mount();
    type("Plan the week");
    fireEvent.keyDown(input, key);
    if (how === null) expect(onSubmit).not.toHaveBeenCalled();
    else expect(onSubmit.mock.calls.map((c) => c[1])).toEqual([how]);
  });

  it("suggests boards after @ and inserts the chosen name", () => {
    const { input, type } = mount();
    fireEvent.focus(input);
    type("Fix @h");
    const list = screen.getByRole("listbox", { name: "Boards" });
    expect(list).toHaveTextContent("Home");
    fireEvent.keyDown(input, { key: "Enter" });
    expect(input.value).toBe("Fix @Home ");
    expect(screen.queryByRole("listbox", { name: "Boards" })).toBeNull();
    type("Fix @w");
    fireEvent.keyDown(input, { key: "Escape" });
    expect(screen.queryByRole("listbox", { name: "Boards" })).toBeNull();
    expect(input.value).toBe("Fix @w");
  });

  it("clears on Escape, then closes", () => {
    const onClose = vi.fn();
    const { input, type } = mount({ onClose });
    type("Something");
    fireEvent.keyDown(input, { key: "Escape" });
    expect(input.value).toBe("");
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(input, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  // Each change reaches the owner once: from the event that makes it, or (new boards or a new default
  // board) from the render that reads it. A second telling would be a render left over for later.
  it("tells its owner each change once, as it is made", () => {
    const onChange = vi.fn<(v: TaskEntryValue) => void>();
    const { input, type, ref, view } = mount({ onChange });
    const told = () => onChange.mock.calls.map(([v]) => [v.text, v.parsed.title, v.board?.id, Object.keys(v.fields).sort().join(",")]);
    expect(told()).toEqual([["", "", "work", ""]]);
    type("Call Sam tomorrow 2pm");
    expect(told().slice(1)).toEqual([["Call Sam tomorrow 2pm", "Call Sam", "work", "start_at,start_has_time"]]);
    fireEvent.click(screen.getByRole("button", { name: "Remove Tomorrow 14:00" }));
    expect(told().slice(2)).toEqual([["Call Sam tomorrow 2pm", "Call Sam tomorrow 2pm", "work", ""]]);
    view.rerender(
      <QueryClientProvider client={new QueryClient()}>
        <TaskEntry ref={ref} boards={boards} defaultBoard={home} timezone={ZONE} now={() => NOW} onChange={onChange} />
      </QueryClientProvider>,
    );
    expect(told().slice(3)).toEqual([["Call Sam tomorrow 2pm", "Call Sam tomorrow 2pm", "home", ""]]);
    fireEvent.keyDown(input, { key: "Escape" });
    expect(told().slice(4)).toEqual([["", "", "home", ""]]);
    type("Plan");
    act(() => ref.current!.clear());
    expect(told().slice(5)).toEqual([
      ["Plan", "Plan", "home", ""],
      ["", "", "home", ""],
    ]);
  });

  // An owner keeping the value in its own state draws a keystroke in one render with the entry: a
  // render left over for later at every key piles up when keys come faster than the page draws.
  it("draws a change and its owner's state in one render", () => {
    let commits = 0;
    function Owner() {
      const [value, setValue] = useState<TaskEntryValue | null>(null);
      return (
        <Profiler id="entry" onRender={() => commits++}>
          <TaskEntry boards={boards} defaultBoard={work} timezone={ZONE} now={() => NOW} onChange={setValue} />
          <output>{value?.parsed.title}</output>
        </Profiler>
      );
    }
    render(
      <QueryClientProvider client={new QueryClient()}>
        <Owner />
      </QueryClientProvider>,
    );
    const input = screen.getByRole("textbox") as HTMLInputElement;
    for (const [text, title] of [
      ["Call Sam", "Call Sam"],
      ["Call Sam tomorrow 2pm", "Call Sam"],
      ["Call Sam tomorrow", "Call Sam"],
      ["", ""],
    ]) {
      commits = 0;
      fireEvent.change(input, { target: { value: text, selectionStart: text.length } });
      expect([screen.getByRole("status").textContent, commits]).toEqual([title, 1]);
    }
  });

  it("lets the caller take keys first and set the text", () => {
    const { input, ref, onSubmit } = mount({ onKeyDown: (e) => e.key === "Enter" });
    act(() => ref.current!.setText("Plan it"));
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onSubmit).not.toHaveBeenCalled();
    expect(ref.current!.value().parsed.title).toBe("Plan it");
  });
});

describe("TaskDates", () => {
  it.each<[Parameters<typeof TaskDates>[0]["task"], boolean, string[]]>([
    [{ start_at: "2026-12-16T15:00:00Z", start_has_time: true, due_at: null }, false, ["Starts 15:00"]],
    [{ start_at: null, due_at: "2026-12-17T00:00:00Z", due_has_time: false }, false, ["Due Tomorrow"]],
    [{ start_at: null, due_at: "2026-12-14T00:00:00Z", due_has_time: false }, false, ["Overdue: was due 14 Dec"]],
    [{ start_at: null, due_at: "2026-12-14T00:00:00Z", due_has_time: false }, true, ["Due 14 Dec"]],
    [{ start_at: "2026-12-19T00:00:00Z", due_at: "2028-01-04T09:30:00Z", due_has_time: true }, false, ["Starts Sat 19", "Due 4 Jan 2028 09:30"]],
    [{ start_at: "garbage", due_at: null }, false, []],
  ])("%j", (task, done, titles) => {
    const { container } = render(<TaskDates task={task} timezone={ZONE} now={NOW} done={done} />);
    expect([...container.querySelectorAll("[title]")].map((e) => e.getAttribute("title"))).toEqual(titles);
  });
});

void cols;
