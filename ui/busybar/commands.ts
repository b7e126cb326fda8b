// The quick box's "bar on" / "bar off …" row, offered while the bar link is on.
import { useUiStore } from "../core/stores/uiStore.ts";
import type { QuickCommandSource } from "../sessions/start/index.ts";
import { parseBarCommand } from "./model/handback.ts";

export function barCommandRows(now: () => number = Date.now): QuickCommandSource {
  return ({ text }) => {
    const ui = useUiStore.getState();
    if (!ui.busyBar.enabled) return [];
    const command = parseBarCommand(text, now());
    if (command === null) return [];
    return [
      {
        id: "bar",
        label: command.label,
        // Read the time again when chosen: a timed hand-back runs from the choice, not the typing.
        run: () => useUiStore.getState().setBusyBar({ pause: parseBarCommand(text, now())?.pause ?? null }),
      },
    ];
  };
}
