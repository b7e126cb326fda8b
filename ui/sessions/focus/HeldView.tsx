// The held run: no time counts until the user picks the next card; the block carries on with it.
import { useEffect } from "react";
import { useBoards } from "../../core/cache/hooks.ts";
import { shortcutLinks } from "../../core/shortcuts/index.ts";
import { Button } from "../../core/kit/index.ts";
import type { Session } from "../../core/hub/sessionTypes.ts";
import { stopTimer } from "../stop.ts";
import { QueueOrSprintButton } from "./QueueWidgets.tsx";
import { boardOf } from "./SessionView.tsx";
import { focusLinks } from "./links.ts";
import { SwitchTaskDialog } from "./SwitchTaskDialog.tsx";
import { heldHeading } from "./model/rules.ts";
import { focusTexts as T } from "./texts.ts";

export function HeldView({ session }: { session: Session }) {
  const board = boardOf(useBoards().data, session);
  const queue = focusLinks().useQueue();
  // The start key carries the run on with the queue's first task while one waits; else it does nothing.
  useEffect(() => {
    shortcutLinks.set({ startAction: queue?.next ? () => void queue.takeNext() : null });
    return () => shortcutLinks.set({ startAction: null });
  });
  return (
    <div className="mx-auto flex h-full w-full max-w-[560px] flex-col gap-3 overflow-y-auto px-4 py-6" data-testid="held-view">
      <p className="text-[12px] tracking-[0.08em] text-fg-3 uppercase">{heldHeading(session)}</p>
      <h2 className="text-[20px] font-semibold text-fg">{T.pickWhatsNext}</h2>
      <p className="text-[13px] text-fg-2">{T.heldDone(session.task_title)}</p>
      <QueueOrSprintButton />
      <SwitchTaskDialog session={session} board={board} open inline onClose={() => undefined} />
      <div>
        <Button variant="ghost" onClick={() => void stopTimer()}>
          {T.stopRun}
        </Button>
      </div>
    </div>
  );
}
