// The board bench's real-host half, run by bench/board/run.mjs under a virtual display and a session bus
// of its own (tests/with-display.sh): the built vantle-desktop, driven through WebKitWebDriver, signed in
// to the stand-in hub the Chromium half seeded with the same 2,000-card board. Measures inside the page
// with the Chromium half's own code (measure.mjs) and prints one JSON line of figures; asserts nothing.
//
//   tsx bench/board/host.mts '{"hubUrl": "...", "email": "...", "password": "..."}'
//   VANTLE_APP must name the built host.
import { cardsPainted, recordFrames, stopFrames } from "./measure.mjs";
import { VantleApp, waitFor } from "../../tests/e2e/harness";

type Config = { hubUrl: string; email: string; password: string };
type Rect = { x: number; y: number; width: number; height: number };

const config = JSON.parse(process.argv[2] ?? "{}") as Config;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

const app = await VantleApp.start({ env: { VANTLE_HUB_URL: config.hubUrl } });
try {
  const seen = (what: string, script: string, ms = 30_000) => waitFor(what, async () => ((await app.run(script)) ? true : undefined), ms);
  await app.window("main");
  await app.run(
    `localStorage.setItem("vantle.auth", JSON.stringify({ state: { hubUrl: arguments[0], user: null }, version: 0 })); location.reload();`,
    config.hubUrl,
  );
  await app.window("main");
  // Signed in as a user would; tried again should the form have been typed into while the page reloaded.
  for (let attempt = 1; ; attempt++) {
    await seen("the sign-in form", `return !!document.querySelector("input[type=password]")`);
    await app.run(
      `const typeInto = (selector, value) => {
         const input = document.querySelector(selector);
         Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, value);
         input.dispatchEvent(new Event("input", { bubbles: true }));
       };
       typeInto("input[type=email]", arguments[0]);
       typeInto("input[type=password]", arguments[1]);
       [...document.querySelectorAll("button[type=submit]")].find((b) => b.textContent === "Sign in").click();`,
      config.email,
      config.password,
    );
    try {
      await seen("the main layout", `return !!document.querySelector("nav[aria-label=Main]")`, 20_000);
      break;
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
  await sleep(1000);

  // The click is the page's own (a script in the window), then the first frame after cards are in the DOM.
  const navButton = `const navButton = (name) => [...document.querySelector("nav[aria-label=Main]").querySelectorAll("button")]
    .find((b) => b.textContent.trim() === name || [...b.querySelectorAll("span")].some((s) => s.textContent.trim() === name));`;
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
  let drag: { frames: number[]; long: number[] | null } | null = null;
  let idle: { frames: number[]; long: number[] | null } | null = null;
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
    idle = await app.run<{ frames: number[]; long: number[] | null }>(`return (${stopFrames.toString()})();`);
    await app.run(`(${recordFrames.toString()})(); return true;`);
    await app.actions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: moves }]);
    // Escape puts the card back, so the board stays as seeded.
    await app.actions([{ type: "key", id: "keys", actions: [{ type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }]);
    await app.actions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerUp", button: 0 }] }]);
    await app.releaseActions().catch(() => undefined);
    drag = await app.run<{ frames: number[]; long: number[] | null }>(`return (${stopFrames.toString()})();`);
  }
  console.log(`SAMPLE ${JSON.stringify({ shown, cold, cached, drag, idle })}`);
} finally {
  await app.stop();
}
process.exit(0);
