// One keystroke in the entry box: the text read twice (with the board's columns), the highlights
// and chips drawn by React into jsdom. Aim: within one 16 ms frame. jsdom is slower than a browser
// at building DOM nodes, so the figure errs on the slow side.
// Run: npx tsx --tsconfig ui/tsconfig.json bench/entry/keystroke.mts
import { JSDOM } from "jsdom";
import { verdict } from "../aims.mjs";

const dom = new JSDOM("<!doctype html><html><body></body></html>", { pretendToBeVisual: true, url: "http://127.0.0.1/" });
const g = globalThis as Record<string, unknown>;
for (const key of [
  "window",
  "document",
  "navigator",
  "HTMLElement",
  "HTMLInputElement",
  "Node",
  "Element",
  "getComputedStyle",
  "requestAnimationFrame",
  "cancelAnimationFrame",
  "KeyboardEvent",
  "MouseEvent",
  "Event",
  "InputEvent",
]) {
  if (g[key] === undefined) g[key] = (dom.window as unknown as Record<string, unknown>)[key];
}
g.IS_REACT_ACT_ENVIRONMENT = false;
(dom.window as unknown as { matchMedia: unknown }).matchMedia = () => ({
  matches: false,
  addEventListener() {},
  removeEventListener() {},
  addListener() {},
  removeListener() {},
});
g.matchMedia = (dom.window as unknown as { matchMedia: unknown }).matchMedia;

const { QueryClient, QueryClientProvider } = await import("@tanstack/react-query");
const { createElement: h, createRef } = await import("react");
const { createRoot } = await import("react-dom/client");
const { flushSync } = await import("react-dom");
const { TaskEntry } = await import("../../ui/boards/entry/TaskEntry.tsx");
type Handle = import("../../ui/boards/entry/TaskEntry.tsx").TaskEntryHandle;

const columns = ["To do", "Doing", "Review", "Waiting", "Blocked", "QA", "Ready", "Done"].map((name, i) => ({
  id: `c${i}`,
  name,
  kind: (i === 0 ? "todo" : i === 7 ? "done" : "doing") as "todo" | "doing" | "done",
  color: null,
}));
const boards = Array.from({ length: 20 }, (_, i) => ({
  connection_id: "1",
  id: `b${i}`,
  name: i === 7 ? "Home" : `Client board ${i + 1}`,
  provider: "native",
  columns,
  start_column: null,
  statuses_editable: true,
  order: "vantle",
  creatable: true,
  assignable: false,
  subtasks: true,
  comments: true,
  mentions: true,
  files: true,
  covers: false,
  dates: { start: true, due: true, time: true },
  parents_as_headings: false,
  hidden: false,
  shared: null,
  rhythm: null,
  link: null,
  time_only: false,
  job: null,
  url: null,
}));

const qc = new QueryClient();
const ref = createRef<Handle>();
const container = document.body.appendChild(document.createElement("div"));
const root = createRoot(container);
flushSync(() =>
  root.render(
    h(
      QueryClientProvider,
      { client: qc },
      h(TaskEntry, { ref, boards, defaultBoard: boards[0], timezone: "Europe/London", onDefaultBoardChange: () => undefined }),
    ),
  ),
);

const line = "Call Sam tomorrow 2pm, 45 min #home @Home in Doing";
const times: number[] = [];
for (let round = 0; round < 5; round++) {
  for (let n = 1; n <= line.length; n++) {
    const began = performance.now();
    flushSync(() => ref.current!.setText(line.slice(0, n)));
    times.push(performance.now() - began);
  }
}
const chips = container.querySelectorAll("[data-token]").length;
if (chips !== 5) throw new Error(`the box shows ${chips} chips`);
const sorted = [...times].sort((a, b) => a - b);
const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))]!;
console.log(
  `entry: a keystroke in the entry box (two readings, render, jsdom): median ${at(0.5).toFixed(2)} ms, 95th ${at(0.95).toFixed(2)} ms (aim: median under one 16 ms frame: ${verdict(at(0.5) < 16)})`,
);
root.unmount();
