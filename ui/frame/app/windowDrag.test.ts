// @vitest-environment jsdom
// Moving the window by its drag regions, against a recording window mover.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { noticeFirstHide } from "./layoutEffects.ts";
import { installWindowDrag, type WindowMover } from "./windowDrag.ts";

let moves: Array<{ x: number; y: number }>;
let clock: number;
let wmAccepts: boolean;
let remove: () => void;

const mover = (): WindowMover => ({
  position: async () => ({ x: 200, y: 100 }),
  scale: async () => 2,
  moveTo: async (p) => void moves.push(p),
  startDragging: async () => {
    if (!wmAccepts) throw new Error("refused");
  },
  now: () => clock,
});

const flush = () => new Promise((r) => setTimeout(r, 0));
const pointer = (type: string, target: EventTarget, x: number, y: number, buttons = 0) => {
  const event = new MouseEvent(type, { bubbles: true, clientX: x, clientY: y, buttons, button: 0 });
  target.dispatchEvent(event);
};

beforeEach(() => {
  moves = [];
  clock = 1000;
  wmAccepts = false;
  document.body.innerHTML = "<header data-vantle-drag-region><button>Go</button><span>title</span></header><main>screen</main>";
  remove = installWindowDrag(window, mover(), true);
});
afterEach(() => remove());

const strip = () => document.querySelector("span")!;

describe("installWindowDrag", () => {
  it("moves the window by the pointer's offset from its press, in logical units", async () => {
    pointer("pointerdown", strip(), 10, 10, 1);
    await flush();
    pointer("pointermove", strip(), 30, 15);
    await flush();
    expect(moves).toEqual([{ x: 120, y: 55 }]);
    clock += 30;
    pointer("pointermove", strip(), 15, 10);
    await flush();
    expect(moves).toEqual([
      { x: 120, y: 55 },
      { x: 125, y: 55 },
    ]);
  });

  it("ignores moves with a button held, moves under a pixel, and moves sooner than 24 ms after the last", async () => {
    pointer("pointerdown", strip(), 10, 10, 1);
    await flush();
    pointer("pointermove", strip(), 40, 40, 1);
    pointer("pointermove", strip(), 10.5, 10.5);
    await flush();
    expect(moves).toEqual([]);
    pointer("pointermove", strip(), 20, 10);
    await flush();
    clock += 10;
    pointer("pointermove", strip(), 30, 10);
    await flush();
    expect(moves).toEqual([{ x: 110, y: 50 }]);
  });

  it("starts nothing from a control inside the region or from outside it, and ends on release", async () => {
    pointer("pointerdown", document.querySelector("button")!, 10, 10, 1);
    pointer("pointerdown", document.querySelector("main")!, 10, 10, 1);
    await flush();
    pointer("pointermove", strip(), 50, 50);
    await flush();
    expect(moves).toEqual([]);
    pointer("pointerdown", strip(), 10, 10, 1);
    await flush();
    pointer("pointerup", strip(), 10, 10);
    pointer("pointermove", strip(), 50, 50);
    await flush();
    expect(moves).toEqual([]);
  });

  it("leaves the move to the window manager when it takes the press", async () => {
    wmAccepts = true;
    pointer("pointerdown", strip(), 10, 10, 1);
    await flush();
    pointer("pointermove", strip(), 50, 50);
    await flush();
    expect(moves).toEqual([]);
  });
});

describe("the notice on the first close", () => {
  it("tells once per machine where the app went", async () => {
    localStorage.clear();
    const shown: string[][] = [];
    const show = async (title: string, body: string) => void shown.push([title, body]);
    noticeFirstHide(localStorage, show);
    noticeFirstHide(localStorage, show);
    expect(shown).toEqual([["Vantle is still running", "Find it in the menu bar. Quit from there when you want it gone."]]);
    expect(localStorage.getItem("vantle.hiddenNotice")).toBe("1");
  });
});
