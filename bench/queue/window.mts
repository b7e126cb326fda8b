// The queue window with 500 cards, rendered by React into jsdom: how long it takes to open (aim:
// under 100 ms) and how long "Do this next" on card 400 takes to show the card first (aim: within
// one 16 ms frame). jsdom builds DOM nodes far slower than a browser, so the run also times bare
// React rendering 500 rows of the same elements into the same DOM: compare the window with that.
// Run: npx tsx bench/queue/window.mts
import { JSDOM } from "jsdom";

const dom = new JSDOM("<!doctype html><html><body></body></html>", { pretendToBeVisual: true, url: "http://127.0.0.1/" });
const g = globalThis as Record<string, unknown>;
for (const key of ["window", "document", "navigator", "HTMLElement", "HTMLButtonElement", "Node", "MutationObserver", "Element", "getComputedStyle", "requestAnimationFrame", "cancelAnimationFrame", "KeyboardEvent", "MouseEvent", "Event"]) {
  if (g[key] === undefined) g[key] = (dom.window as unknown as Record<string, unknown>)[key];
}
g.IS_REACT_ACT_ENVIRONMENT = false;
(dom.window as unknown as { matchMedia: unknown }).matchMedia = () => ({ matches: false, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} });
g.matchMedia = (dom.window as unknown as { matchMedia: unknown }).matchMedia;

const { QueryClient, QueryClientProvider } = await import("@tanstack/react-query");
const { createElement } = await import("react");
const { createRoot } = await import("react-dom/client");
const { flushSync } = await import("react-dom");
const { useUiStore } = await import("../../ui/frame/stores/uiStore.ts");
const { useAuthStore } = await import("../../ui/frame/stores/authStore.ts");
const { setQueueDeps } = await import("../../ui/teams/queue/links.ts");
const { myQueueKey } = await import("../../ui/teams/queue/save.ts");
const { MyQueueWindow } = await import("../../ui/teams/queue/MyQueueWindow.tsx");

const qc = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
const cards = Array.from({ length: 500 }, (_, i) => ({ connection_id: "1", board_id: "b", board_name: "Board", task_id: `t${i}`, task_title: `Card number ${i + 1}` }));
setQueueDeps({
  qc,
  hub: () => ({ queueWithRun: async () => ({ queue: cards, run: null }), setQueue: async (items) => items, setQueueRun: async (run) => run }),
});
useAuthStore.setState({ token: "bench" });

const container = document.createElement("div");
document.body.appendChild(container);
const root = createRoot(container);
flushSync(() => root.render(createElement(QueryClientProvider, { client: qc }, createElement(MyQueueWindow))));

const opens: number[] = [];
const moves: number[] = [];
for (let round = 0; round < 7; round++) {
  qc.setQueryData(myQueueKey, cards);
  const began = performance.now();
  flushSync(() => useUiStore.getState().setQueueWindow("mine"));
  const rows = document.querySelectorAll("[data-testid=queue-row]");
  opens.push(performance.now() - began);
  if (rows.length !== 500) throw new Error(`the window shows ${rows.length} rows`);

  const row = rows[399];
  const button = [...row.querySelectorAll("button")].find((b) => b.textContent === "Do this next")!;
  const moved = performance.now();
  button.click();
  await new Promise<void>((done) => {
    const check = () => {
      const first = document.querySelector("[data-testid=queue-row] button");
      if (first?.textContent?.startsWith("Card number 400")) done();
      else setTimeout(check, 0);
    };
    check();
  });
  moves.push(performance.now() - moved);
  flushSync(() => useUiStore.getState().setQueueWindow(null));
  await new Promise((done) => setTimeout(done, 20));
}
const { createElement: h } = await import("react");
const bare: number[] = [];
const bareRoot = createRoot(document.body.appendChild(document.createElement("div")));
for (let r = 0; r < 5; r++) {
  const began = performance.now();
  flushSync(() =>
    bareRoot.render(
      h("ol", null, cards.map((c, i) => h("li", { key: `${r}:${i}` }, h("span", null, String(i + 1)), h("button", null, c.task_title), h("button", null, "Do this next"), h("button", null, "Go to it now"), h("button", null, "Skip it for now"), h("button", null, "×")))),
    ),
  );
  bare.push(performance.now() - began);
}
const median = (v: number[]) => [...v].sort((a, b) => a - b)[v.length >> 1];
console.log("queue window with 500 cards (jsdom)");
console.log(`  bare React, 500 rows of the same elements into the same DOM: median ${median(bare).toFixed(1)} ms`);
console.log(`  open: median ${median(opens).toFixed(1)} ms; aim under 100 ms: ${median(opens) < 100 ? "met" : "NOT met"}`);
console.log(`  "Do this next" on card 400 shown first: median ${median(moves).toFixed(1)} ms; aim within 16 ms: ${median(moves) < 16 ? "met" : "NOT met"}`);
root.unmount();
process.exit(0);
