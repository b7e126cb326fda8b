// A connection's page with 500 boards, rendered by React into jsdom: how many board rows a "Track
// time only" flip redraws (aim: one). How fast the page shows is measured in a real browser by
// bench/settings/browser.mjs; jsdom builds DOM nodes far slower than a browser.
// Run: npx tsx --tsconfig ui/tsconfig.json bench/settings/connection.mts
import { JSDOM } from "jsdom";
import { verdict } from "../aims.mjs";

const dom = new JSDOM("<!doctype html><html><body></body></html>", { pretendToBeVisual: true, url: "http://127.0.0.1/" });
const g = globalThis as Record<string, unknown>;
for (const key of [
  "window",
  "document",
  "navigator",
  "HTMLElement",
  "HTMLButtonElement",
  "Node",
  "MutationObserver",
  "Element",
  "getComputedStyle",
  "requestAnimationFrame",
  "cancelAnimationFrame",
  "KeyboardEvent",
  "MouseEvent",
  "Event",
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
const { createElement: h } = await import("react");
const { createRoot } = await import("react-dom/client");
const { flushSync } = await import("react-dom");
const { queryKeys } = await import("../../ui/core/cache/queryKeys.ts");
const { userSettingsDefaults } = await import("../../ui/core/hub/settings.ts");
const { useAuthStore } = await import("../../ui/core/stores/authStore.ts");
const { ConnectionDetail } = await import("../../ui/frame/settings/Connections.tsx");
const { SettingsActionsContext } = await import("../../ui/frame/settings/dialogs.ts");
const { patchTimeOnly } = await import("../../ui/frame/settings/timeOnly.ts");

const qc = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
useAuthStore.setState({ token: "bench" });
const boards = Array.from({ length: 500 }, (_, i) => ({
  id: `b${i}`,
  connection_id: "5",
  provider: "clickup",
  name: `List number ${i + 1}`,
  hidden: i % 10 === 0,
  time_only: false,
  creatable: true,
  link:
    i % 3 === 0
      ? { billing_connection_id: "9", client_id: 1, client_name: "Acme", hourly_rate: 80, currency: "GBP", invoice_mode: "append", line_breakdown: true }
      : null,
  job: null,
  rhythm: null,
  shared: null,
  columns: [],
}));
const seed = () => {
  qc.setQueryData(queryKeys.me, { id: 1, name: "Ada", email: "a@x.test", email_verified_at: null, settings: userSettingsDefaults });
  qc.setQueryData(queryKeys.providers, [{ key: "clickup", name: "ClickUp", description: "", docs_url: null, kinds: ["tasks"], oauth: true, fields: [] }]);
  qc.setQueryData(queryKeys.connections, [{ id: "5", name: "Agency ClickUp", provider: "clickup", kinds: ["tasks"], status: "ok", last_error: null }]);
  qc.setQueryData(queryKeys.workspaces, []);
  qc.setQueryData(
    queryKeys.boards,
    boards.filter((b) => !b.hidden),
  );
  qc.setQueryData(queryKeys.allBoards, boards);
};
const actions = { addConnection() {}, newBoard() {}, editBillingLink() {}, editTimerLengths() {}, setTimeOnly() {}, timeOnlyInFlight: () => null };
const page = () => h(QueryClientProvider, { client: qc }, h(SettingsActionsContext.Provider, { value: actions }, h(ConnectionDetail, { connectionId: "5" })));

const container = document.body.appendChild(document.createElement("div"));
const redrawn: number[] = [];
for (let round = 0; round < 7; round++) {
  seed();
  const root = createRoot(container);
  flushSync(() => root.render(page()));
  for (let i = 0; i < 500 && container.querySelectorAll("li[data-board]").length < 450; i++) await new Promise((done) => setTimeout(done, 10));
  const rows = container.querySelectorAll("li[data-board]");
  if (rows.length !== 450) throw new Error(`the page shows ${rows.length} rows`);

  // Flip one board to time only, as the dialog host does, and count the rows whose DOM changed.
  const touched = new Set<Element>();
  const watch = new MutationObserver((records) => {
    for (const r of records) {
      const node = r.target instanceof Element ? r.target : r.target.parentElement;
      const row = node?.closest("li[data-board]");
      if (row) touched.add(row);
    }
  });
  watch.observe(container, { subtree: true, childList: true, characterData: true, attributes: true });
  patchTimeOnly(qc, { connection_id: "5", id: "b123" }, true);
  await new Promise((done) => setTimeout(done, 30));
  watch.disconnect();
  redrawn.push(touched.size);
  if (!container.querySelector('li[data-board="b123"]')?.textContent?.includes("never sent to billing")) throw new Error("the flipped row did not change");
  root.unmount();
}

console.log("connection page with 500 boards, 450 shown (jsdom)");
console.log(`  a time-only flip redraws ${Math.max(...redrawn)} row(s); aim one: ${verdict(Math.max(...redrawn) === 1)}`);
process.exit(0);
