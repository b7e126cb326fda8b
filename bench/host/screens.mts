// The heavy screens in the real host, one start of the built vantle-desktop (under WebKitWebDriver, on a
// virtual display and session bus of its own: tests/with-display.sh), signed in to a stand-in hub seeded
// beforehand: the Board of 2,000 cards (bench/board/seed.mjs) as a Kanban and as a list, the Stats
// screen's year, and the queue window with 500 cards (bench/queue/seed.mjs). Measures inside the page
// with the same code the Chromium halves use (bench/board/measure.mjs, bench/queue/measure.mjs) and
// prints one JSON line of figures; asserts nothing. Run by bench/board/run.mjs (the board alone) and
// bench/host/jit.mts (every screen, with the engine's settings it passes in the environment).
//
//   tsx bench/host/screens.mts '{"hubUrl": "...", "email": "...", "password": "...", "token": "...", "screens": ["board", "list", "stats", "queue"], "queue": [...items]}'
//   VANTLE_APP must name the built host; JSC_* variables in the environment reach its engine.
import { cardsPainted, recordFrames, stopFrames } from "../board/measure.mjs";
import { doThisNext, openQueue, scrollFrames, showCard400, standingFrames } from "../queue/measure.mjs";
import { saveQueue } from "../queue/seed.mjs";
import { VantleApp, signIn, typeIntoScript, waitFor } from "../../tests/e2e/harness";

type Screen = "board" | "list" | "stats" | "queue";
type Config = { hubUrl: string; email: string; password: string; token: string; screens: Screen[]; queue?: unknown[] };
type Rect = { x: number; y: number; width: number; height: number };
type Frames = { frames: number[]; long: number[] | null };

const config = JSON.parse(process.argv[2] ?? "{}") as Config;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const wants = (screen: Screen) => config.screens.includes(screen);

const app = await VantleApp.start({ env: { VANTLE_HUB_URL: config.hubUrl } });
const seen = (what: string, script: string, ms = 30_000) => waitFor(what, async () => ((await app.run(script)) ? true : undefined), ms);
/** Runs one of the measuring functions in the page from its source text, with `args`. */
const inPage = <T,>(fn: (...args: never[]) => unknown, ...args: unknown[]) => app.runAsync<T>(`return await (${fn.toString()})(...args);`, ...args);
// The click is the page's own (a script in the window).
const navButton = `const navButton = (name) => [...document.querySelector("nav[aria-label=Main]").querySelectorAll("button")]
  .find((b) => b.textContent.trim() === name || [...b.querySelectorAll("span")].some((s) => s.textContent.trim() === name));`;
const radio = (name: string) => `[...document.querySelectorAll("[role=radio]")].find((r) => r.textContent.trim() === ${JSON.stringify(name)})`;
const escape = () =>
  app.actions([
    {
      type: "key",
      id: "keys",
      actions: [
        { type: "keyDown", value: "\uE00C" },
        { type: "keyUp", value: "\uE00C" },
      ],
    },
  ]);
const out: Record<string, unknown> = {};

async function goTo(name: string, shows: string): Promise<void> {
  await app.run(`${navButton} navButton(${JSON.stringify(name)}).click();`);
  await seen(`the ${name} screen`, `return !!document.querySelector(${JSON.stringify(shows)})`);
}

/** Entering the Board route to painted cards, first and five times more; dragging a card; the list view. */
async function board(): Promise<void> {
  const enter = async (): Promise<number> => {
    await app.run(`${navButton} navButton("Focus").click();`);
    await seen("the Focus screen", `return !document.querySelector("[data-card]")`);
    await sleep(300);
    return app.runAsync<number>(
      `${navButton}
       const t0 = performance.now();
       navButton("Board").click();
       return await (${cardsPainted.toString()})(t0);`,
    );
  };
  const cold = await enter();
  const cached: number[] = [];
  for (let i = 0; i < 5; i++) cached.push(await enter());
  const shown = await app.run<number>(`return document.querySelectorAll("[data-card]").length`);

  // Dragging the first To do card over three columns, then down the fourth to its bottom edge so it
  // scrolls; real pointer events from the driver, one move each 16 ms.
  await sleep(500);
  const rects = await app.run<{ card: Rect; target: Rect } | null>(`
    const box = (el) => { const r = el.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
    const card = document.querySelector('[data-column="todo"] [data-card]');
    const target = document.querySelectorAll("[data-column]")[3];
    return card && target ? { card: box(card), target: box(target) } : null;`);
  let drag: Frames | null = null;
  let idle: Frames | null = null;
  if (rects) {
    const { card, target } = rects;
    const at = (x: number, y: number, duration = 16) => ({ type: "pointerMove", x: Math.round(x), y: Math.round(y), origin: "viewport", duration });
    const moves: object[] = [at(card.x + 20, card.y + 10, 0), { type: "pointerDown", button: 0 }, at(card.x + 25, card.y + 15), at(card.x + 30, card.y + 20)];
    const from = { x: card.x + 30, y: card.y + 20 };
    const over = { x: target.x + 60, y: target.y + 200 };
    for (let i = 1; i <= 60; i++) moves.push(at(from.x + ((over.x - from.x) * i) / 60, from.y + ((over.y - from.y) * i) / 60));
    const bottom = target.y + target.height - 10;
    for (let i = 1; i <= 20; i++) moves.push(at(over.x, over.y + ((bottom - over.y) * i) / 20));
    moves.push({ type: "pause", duration: 800 });
    await app.run(`(${recordFrames.toString()})(); return true;`);
    await sleep(1000);
    idle = await app.run<Frames>(`return (${stopFrames.toString()})();`);
    await app.run(`(${recordFrames.toString()})(); return true;`);
    await app.actions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: moves }]);
    // Escape puts the card back, so the board stays as seeded.
    await escape();
    await app.actions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerUp", button: 0 }] }]);
    await app.releaseActions().catch(() => undefined);
    drag = await app.run<Frames>(`return (${stopFrames.toString()})();`);
  }
  out.board = { shown, cold, cached, drag, idle };
}

/** The list view's first render: from the click on "List" to the frame after its first row is in. */
async function list(): Promise<void> {
  if (!(await app.run(`return !!document.querySelector("[data-card]")`))) await goTo("Board", "[data-card]");
  await sleep(500);
  out.list = await app.runAsync<number>(`
    const t0 = performance.now();
    ${radio("List")}.click();
    return await new Promise((done) => {
      const check = () => {
        if (document.querySelector("[data-row]")) requestAnimationFrame(() => done(performance.now() - t0));
        else requestAnimationFrame(check);
      };
      check();
    });`);
  out.rows = await app.run<number>(`return document.querySelectorAll("[data-row]").length`);
  // Back to the Kanban, as the board was.
  await app.run(`${radio("Kanban")}?.click(); return true;`);
}

/** The Stats screen's year: from the click on "Year" to the frame after its heat map is drawn, first and cached. */
async function stats(): Promise<void> {
  await goTo("Stats", "[data-testid=stats-screen]");
  const year = async (): Promise<number> => {
    await app.run(`${radio("Week")}.click(); return true;`);
    await seen("the week", `return !document.querySelector("[data-testid=heat-map]")`);
    await sleep(300);
    return app.runAsync<number>(`
      const t0 = performance.now();
      ${radio("Year")}.click();
      return await new Promise((done) => {
        const check = () => {
          const map = document.querySelector("[data-testid=heat-map]");
          if (map && map.querySelector("button") && !document.querySelector("[data-testid=stats-skeleton]")) requestAnimationFrame(() => done(performance.now() - t0));
          else requestAnimationFrame(check);
        };
        check();
      });`);
  };
  const cold = await year();
  const cached: number[] = [];
  for (let i = 0; i < 3; i++) cached.push(await year());
  out.stats = { cold, cached, days: await app.run<number>(`return document.querySelectorAll("[data-testid=heat-map] button").length`) };
}

/** The queue window with 500 cards, opened from the quick box, three times. */
async function queue(): Promise<void> {
  const figures = { opens: [] as number[], moves: [] as unknown[], standing: [] as number[], scrolling: [] as number[] };
  for (let round = 0; round < 3; round++) {
    if (config.queue) await saveQueue(config.hubUrl, config.token, config.queue);
    await goTo("Focus", `input[placeholder="What are you working on?"]`);
    await sleep(300);
    await app.run(
      `${typeIntoScript} document.querySelector('input[placeholder="What are you working on?"]').focus(); typeInto('input[placeholder="What are you working on?"]', "my queue"); return true;`,
    );
    await seen(
      "the queue's option",
      `return [...document.querySelectorAll("[role=option]")].some((o) => o.textContent.includes("Open your queue (500 waiting)"))`,
    );
    figures.opens.push(await inPage<number>(openQueue));
    await seen("card 400", `return (${showCard400.toString()})()`);
    figures.moves.push(await inPage(doThisNext));
    figures.standing.push(...(await inPage<number[]>(standingFrames)));
    figures.scrolling.push(...(await inPage<number[]>(scrollFrames)));
    await escape();
    await seen("the queue window closed", `return !document.querySelector("[data-testid=queue-list]")`);
  }
  out.queue = figures;
}

try {
  await signIn(app, config.hubUrl, { email: config.email, password: config.password }, { startsOnHub: true });
  await sleep(1000);
  if (wants("board")) await board();
  if (wants("list")) await list();
  if (wants("stats")) await stats();
  if (wants("queue")) await queue();
  console.log(`SAMPLE ${JSON.stringify(out)}`);
} finally {
  await app.stop();
}
process.exit(0);
