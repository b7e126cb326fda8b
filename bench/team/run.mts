// The Team screen's speed: the stand-in hub's week for 50 people over 20,000 sessions (aim 50 ms),
// presence for 60 members (aim 20 ms), and one 1-second tick of 60 member cards (aim 4 ms): the
// cards mounted once in a DOM (jsdom) and re-rendered at the next second, the way the screen does,
// beside a full markup render of the same cards (a comparison, held to no aim). React runs its production build, as the page does
// (the development build checks every element and costs several times more).
// Run: npx tsx --tsconfig ui/tsconfig.json bench/team/run.mts (ONLY_HUB=1 or ONLY_TICK=1 for one half)
import { performance } from "node:perf_hooks";
import { JSDOM } from "jsdom";
import { startHub } from "../../devhub/src/server.ts";
import { testSettings } from "../../devhub/src/core/settings.ts";
import type { PresenceRow, Session } from "../../ui/core/hub/records.ts";
import { timingLine } from "../aims.mjs";

process.env.NODE_ENV = "production";
const { createElement } = await import("react");
const { renderToStaticMarkup } = await import("react-dom/server");
const { MemberCard } = await import("../../ui/teams/team/MemberCard.tsx");
const { cardNow } = await import("../../ui/teams/people/rules.ts");

const DAY = 86_400_000;

async function hubFigures(): Promise<void> {
  const hub = await startHub(testSettings());
  const call = async (method: string, path: string, token: string | null, body?: unknown) => {
    const res = await fetch(hub.url + path, {
      method,
      headers: { "content-type": "application/json", accept: "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return res.json();
  };
  try {
    const users = Array.from({ length: 60 }, (_, i) => ({ email: `p${i}@example.com`, password: "bench-password", name: `Person ${i}` }));
    const seeded = (await call("POST", "/__test/seed", null, { users })).users as { id: number; token: string }[];
    const owner = seeded[0]!;
    const space = (await call("POST", "/api/workspaces", owner.token, { name: "Bench" })).data;
    for (const person of seeded.slice(1)) await call("POST", "/api/workspaces/join", person.token, { code: space.join_code });
    const connection = (await call("GET", "/api/connections", owner.token)).data[0].id;
    const board = (await call("POST", `/api/connections/${connection}/boards`, owner.token, { name: "Shared" })).data;
    await call("PUT", `/api/connections/${connection}/boards/${board.id}/share`, owner.token, { workspace_id: space.id });
    const monday = Date.UTC(2026, 2, 2, 8);
    // 20,000 sessions among the first 50 people, all in the measured week.
    for (const [p, person] of seeded.slice(0, 50).entries()) {
      const sessions = Array.from({ length: 400 }, (_, i) => ({
        started_at: monday + (i % 7) * DAY + (i % 40) * 60_000 + p,
        focus_seconds: 600,
        connection_id: String(connection),
        board_id: i % 5 === 0 ? `elsewhere` : board.id,
        board_name: "Shared",
        kind: i % 17 === 0 ? "travel" : null,
        private: i % 13 === 0,
      }));
      await call("POST", "/__test/sessions", person.token, { sessions });
    }
    const measure = async (path: string) => {
      for (let i = 0; i < 3; i++) await call("GET", path, owner.token);
      const samples: number[] = [];
      for (let i = 0; i < 20; i++) {
        const t = performance.now();
        await call("GET", path, owner.token);
        samples.push(performance.now() - t);
      }
      return samples;
    };
    timingLine("stand-in week, 50 people, 20,000 sessions", await measure(`/api/workspaces/${space.id}/week?start=2026-03-02&tz=Europe%2FLondon`), 50);
    timingLine("stand-in presence, 60 members", await measure(`/api/workspaces/${space.id}/presence`), 20);
  } finally {
    await hub.close();
  }
}

async function cardTick(): Promise<void> {
  const now = Date.UTC(2026, 2, 4, 10);
  const session = (i: number): Session => ({
    id: i,
    connection_id: "1",
    board_id: "b",
    board_name: "Shared",
    task_id: `t${i}`,
    task_title: `Task ${i}`,
    description: null,
    mode: i % 3 === 0 ? "open" : "pomodoro",
    work_minutes: 25,
    rhythm: null,
    run_id: null,
    kind: null,
    events: [{ type: "start", at: now - (i % 30) * 60_000 }, ...(i % 4 === 0 ? [{ type: "pause", at: now - 30_000 }] : [])],
    status: "running",
    private: false,
    started_at: now - (i % 30) * 60_000,
    ended_at: null,
  });
  const rows: PresenceRow[] = Array.from({ length: 60 }, (_, i) => ({
    user_id: i + 1,
    name: `Person ${i}`,
    role: "member",
    colour: null,
    state: "focus",
    session: i % 5 === 4 ? null : session(i),
    break_until: null,
    break_minutes: null,
    last_active_at: null,
    today: { focus_seconds: 3600, blocks: 2 },
  }));
  const cards = (at: number) =>
    createElement(
      "div",
      null,
      rows.map((row) =>
        createElement(MemberCard, { key: row.user_id, row, now: cardNow(row, at), startOfToday: now - 10 * 3_600_000, own: row.user_id === 1, role: "owner" }),
      ),
    );
  const measure = (tick: (at: number) => void) => {
    for (let i = 0; i < 10; i++) tick(now + i * 1000);
    const samples: number[] = [];
    for (let i = 0; i < 60; i++) {
      const t = performance.now();
      tick(now + (10 + i) * 1000);
      samples.push(performance.now() - t);
    }
    return samples;
  };
  timingLine("Team screen tick, 60 member cards", await domTick(cards, measure), 4);
  // For comparison only: the screen never renders its cards to markup (it mounts them once and
  // React changes what a tick changes), so this figure is held to no aim. It shows what the tick
  // would cost if every card were drawn afresh.
  timingLine(
    "  (full markup render of the same cards)",
    measure((at) => renderToStaticMarkup(cards(at))),
  );
}

/** Mounts the cards in a jsdom document and re-renders them at each tick, committed synchronously. */
async function domTick(cards: (at: number) => ReturnType<typeof createElement>, measure: (tick: (at: number) => void) => number[]): Promise<number[]> {
  const dom = new JSDOM("<!doctype html><div id=root></div>");
  const g = globalThis as Record<string, unknown>;
  Object.assign(g, {
    window: dom.window,
    document: dom.window.document,
    navigator: dom.window.navigator,
    HTMLElement: dom.window.HTMLElement,
    Node: dom.window.Node,
  });
  g.IS_REACT_ACT_ENVIRONMENT = false;
  const { createRoot } = await import("react-dom/client");
  const { flushSync } = await import("react-dom");
  const root = createRoot(dom.window.document.getElementById("root")!);
  const samples = measure((at) => flushSync(() => root.render(cards(at))));
  root.unmount();
  return samples;
}

if (!process.env.ONLY_TICK) await hubFigures();
if (process.env.ONLY_HUB) process.exit(0);
await cardTick();
