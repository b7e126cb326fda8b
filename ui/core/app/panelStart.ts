// The quick entry panel and the mini timer load their script when first shown, not at start: hidden
// until then, they cost the web process only their page. The first show must lose nothing, so the
// quick panel's page draws a box of its own at once (plain DOM, before any of the panel's script has
// arrived) that takes the keys typed meanwhile; the quick box takes over its text (and an Enter
// pressed meanwhile) when it mounts. Escape there closes the panel as the quick box would.
import { closeQuickPanel, inDesktopShell, onAppEvent, onWindowFocus } from "../bridge/index.ts";

type PanelKind = "quick" | "mini";

let shownAtStart = false;
let early: { box: HTMLElement; input: HTMLInputElement; enter: boolean } | null = null;

/** Whether the panel's script was started by the panel being shown (its root starts visible). */
export function startedShown(): boolean {
  return shownAtStart;
}

/**
 * Runs `load` once the panel is first shown (its host event or its window's focus). Outside the
 * desktop shell, where no host shows it, at once.
 */
export function startPanelWhenShown(kind: PanelKind, load: () => void): void {
  if (!inDesktopShell) {
    load();
    return;
  }
  let stops: (() => void)[] = [];
  const start = () => {
    if (shownAtStart) return;
    shownAtStart = true;
    for (const stop of stops) stop();
    stops = [];
    if (kind === "quick") catchEarlyKeys();
    load();
  };
  stops = [onAppEvent(`${kind}-shown`, start), onWindowFocus((focused) => focused && start())];
}

/** The quick box's stand-in: the panel's card and field, drawn by the page itself. */
function catchEarlyKeys(): void {
  if (early) return;
  const box = document.createElement("div");
  box.className = "flex h-full w-full items-start justify-center pt-3";
  box.dataset.testid = "quick-early";
  const card = document.createElement("div");
  // The quick box's own classes in the panel (its card, then its field), so the box that replaces it
  // lands in the same place.
  card.className = "flex w-[600px] flex-col gap-2 rounded-[14px] bg-surface p-3 hairline border-line";
  const input = document.createElement("input");
  input.type = "text";
  input.className =
    "relative h-11 w-full rounded-[10px] border border-line bg-transparent px-3 text-[15px] text-fg placeholder:text-fg-3 focus:border-line-strong";
  input.spellcheck = false;
  card.append(input);
  box.append(card);
  const caught = { box, input, enter: false };
  input.addEventListener("keydown", (e) => {
    if (e.key === "Escape") {
      e.preventDefault();
      closeQuickPanel();
    } else if (e.key === "Enter") {
      e.preventDefault();
      caught.enter = true;
    }
  });
  early = caught;
  document.body.prepend(box);
  input.focus();
  // The window manager may give the window its focus a little after it maps.
  for (const ms of [60, 200, 400]) setTimeout(() => early?.input === input && input.focus(), ms);
}

/** What was typed into the stand-in (its text, and whether Enter was pressed); it goes away. */
export function takeEarlyEntry(): { text: string; enter: boolean } | null {
  if (!early) return null;
  const { box, input, enter } = early;
  early = null;
  box.remove();
  return { text: input.value, enter };
}
