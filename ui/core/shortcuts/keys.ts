// The main window's key handler: a key-down that matches an app-scope action runs it, except a bare
// key typed in a field, which belongs to the field. The areas register what each action does; an
// action nobody registered does nothing.
import { useEffect } from "react";
import { linkSet } from "../links/index.ts";
import { useUiStore, type Route } from "../stores/uiStore.ts";
import { comboFromEvent, isBareCombo, isMac, shortcutCombo, shortcutList, type KeyLike } from "./model/combos.ts";

/** What a handler knows of the window when its key arrives. */
export interface ShortcutContext {
  event: KeyboardEvent;
  /** A dialog other than the task detail is open. */
  otherDialogOpen: boolean;
  /** Any dialog is open (the task detail included). */
  dialogOpen: boolean;
  /** Prevents the default; call it once the action acts. */
  claim: () => void;
}

export type ShortcutHandler = (context: ShortcutContext) => void;

const handlers = new Map<string, ShortcutHandler>();

/** What an action does in the main window (replacing an earlier registration of the same id). */
export function registerShortcutHandler(id: string, handler: ShortcutHandler): () => void {
  handlers.set(id, handler);
  return () => {
    if (handlers.get(id) === handler) handlers.delete(id);
  };
}

// Which open windows keep an action quiet: a confirmation, and for some a dialog other than the task detail.
const quietWhileOtherDialog = new Set(["openProvider", "goToCard", "switchTask", "queueNext", "completeTask", "quickBox"]);

const taskDetailName = "Task detail";

function openDialogs(doc: Document): Element[] {
  return Array.from(doc.querySelectorAll('[role="dialog"], [role="alertdialog"], dialog[open]')).filter((d) => {
    if (d instanceof HTMLDialogElement && !d.open) return false;
    return d.getAttribute("aria-hidden") !== "true";
  });
}

function dialogName(dialog: Element): string {
  const label = dialog.getAttribute("aria-label");
  if (label) return label;
  const ids = dialog.getAttribute("aria-labelledby");
  if (!ids) return "";
  return ids
    .split(/\s+/)
    .map((id) => dialog.ownerDocument.getElementById(id)?.textContent?.trim() ?? "")
    .join(" ")
    .trim();
}

/** True when keys typed there belong to a field. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target.matches("input, textarea, select")) return true;
  return target instanceof HTMLElement && (target.isContentEditable || target.closest('[contenteditable=""], [contenteditable="true"]') !== null);
}

// The app-scope actions by their effective combination, made again only when the choices change: a
// key-down then costs one lookup.
let table: { overrides: Readonly<Record<string, string>>; mac: boolean; byCombo: Map<string, string> } | null = null;

/** The app-scope action a combination runs, or null. */
export function actionFor(combo: string, overrides: Readonly<Record<string, string>>, mac: boolean): string | null {
  if (!table || table.overrides !== overrides || table.mac !== mac) {
    const byCombo = new Map<string, string>();
    for (const a of shortcutList(mac)) {
      if (a.scope !== "app") continue;
      const own = shortcutCombo(overrides, a.id, mac);
      // The first action in list order wins a combination two of them share.
      if (own !== "" && !byCombo.has(own)) byCombo.set(own, a.id);
    }
    table = { overrides, mac, byCombo };
  }
  return table.byCombo.get(combo) ?? null;
}

/** Handles one key-down of the main window. */
export function handleGlobalKey(event: KeyboardEvent, mac: boolean = isMac()): void {
  // A held key repeats its key-down: only the first press acts (a held Space must not flip the timer).
  if (event.repeat || event.defaultPrevented) return;
  const combo = comboFromEvent(event as KeyLike);
  if (combo === null) return;
  const ui = useUiStore.getState();
  const id = actionFor(combo, ui.shortcuts, mac);
  if (id === null) return;
  if (isBareCombo(combo) && isTypingTarget(event.target)) return;

  const claim = () => event.preventDefault();
  if (id.startsWith("go.")) {
    claim();
    ui.go(id.slice(3) as Route);
    return;
  }
  if (ui.confirm !== null) return;
  const handler = handlers.get(id);
  if (!handler) return;
  // The open dialogs are looked for once, and only when the action asks.
  let dialogs: Element[] | null = null;
  const found = () => (dialogs ??= openDialogs(document));
  const otherDialogOpen = () => found().some((d) => dialogName(d) !== taskDetailName);
  if (quietWhileOtherDialog.has(id) && otherDialogOpen()) return;
  handler({
    event,
    get otherDialogOpen() {
      return otherDialogOpen();
    },
    get dialogOpen() {
      return found().length > 0;
    },
    claim,
  });
}

/** Listens to the main window's key-downs while mounted. */
export function useGlobalKeys(): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => handleGlobalKey(e);
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}

// ---- the Focus screen's bare start -------------------------------------------------------------

export const shortcutLinks = linkSet<{
  /** What a bare start means when no timer runs (the Focus screen sets it; null when it goes away). */
  startAction: (() => void) | null;
}>({ startAction: null });

export function runStartAction(): boolean {
  const { startAction } = shortcutLinks();
  if (!startAction) return false;
  startAction();
  return true;
}
