// Showing a task on the board: the card (or list row) scrolls to the middle and a ring in the
// asking member's colour fades out.
import { useEffect } from "react";
import { useBoardTasks } from "../../core/cache/hooks.ts";
import type { Board } from "../../core/hub/records.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";

export const flashMs = 1600;
/** Frames to wait for a card that is drawn a batch at a time. */
const waitFrames = 30;

const reducedMotion = () => typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;

export function flashElement(el: HTMLElement, colour: string, reduced: boolean): void {
  el.scrollIntoView({ block: "center", behavior: reduced ? "auto" : "smooth" });
  el.animate?.([{ boxShadow: `0 0 0 2px ${colour}` }, { boxShadow: "0 0 0 2px transparent" }], { duration: flashMs, easing: "ease-out" });
}

const findTask = (taskId: string) => document.querySelector<HTMLElement>(`[data-card="${CSS.escape(taskId)}"],[data-row="${CSS.escape(taskId)}"]`);

export function useFlashTask(board: Board): void {
  const flash = useUiStore((s) => s.flashTask);
  const tasks = useBoardTasks(board).data;
  useEffect(() => {
    if (!flash || flash.board_id !== board.id || !tasks?.some((t) => t.id === flash.task_id)) return;
    useUiStore.getState().setFlashTask(null);
    let frame = 0;
    let tries = 0;
    const attempt = () => {
      const el = findTask(flash.task_id);
      if (el) flashElement(el, flash.colour ?? "var(--vt-focus)", reducedMotion());
      else if (++tries < waitFrames) frame = requestAnimationFrame(attempt);
    };
    attempt();
    return () => cancelAnimationFrame(frame);
  }, [flash, board.id, tasks]);
}

/** Mounted once on the board page. */
export function FlashTask({ board }: { board: Board | null }) {
  return board ? <FlashOn board={board} /> : null;
}

function FlashOn({ board }: { board: Board }) {
  useFlashTask(board);
  return null;
}
