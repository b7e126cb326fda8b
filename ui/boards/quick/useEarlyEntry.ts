// In the quick entry panel, the keys typed before its script arrived (core/app/panelStart.ts) come
// over to the quick box: the text before the first paint (the stand-in and the box never show
// together), then an Enter pressed meanwhile, once the box reads that text as its own.
import { useEffect, useLayoutEffect, useState, type RefObject } from "react";
import { takeEarlyEntry } from "../../core/app/panelStart.ts";
import type { TaskEntryHandle } from "../entry/TaskEntry.tsx";

export function useEarlyEntry(entry: RefObject<TaskEntryHandle | null>, panel: boolean, text: string): void {
  const [enterFor, setEnterFor] = useState<string | null>(null);
  useEffect(() => {
    if (enterFor === null || text !== enterFor) return;
    setEnterFor(null);
    // As a key of its own, after this render has been drawn.
    requestAnimationFrame(() => {
      const input = document.activeElement;
      if (input instanceof HTMLInputElement) input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
    });
  }, [enterFor, text]);
  useLayoutEffect(() => {
    if (!panel) return;
    const early = takeEarlyEntry();
    if (!early) return;
    const field = entry.current;
    if (early.text !== "") field?.setText(early.text);
    field?.focus();
    if (early.enter && early.text !== "") setEnterFor(early.text);
  }, [panel, entry]);
}
