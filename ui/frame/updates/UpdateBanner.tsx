// A ready update: its version, a "Restart" button, the release notes clipped to three lines, and a
// word that the running timer survives the restart.
import { RefreshCw } from "lucide-react";
import { useActiveSession } from "../../sessions/index.ts";
import { Button } from "../../core/kit/index.ts";
import { restartFailed } from "./AboutSection.tsx";
import { useUpdaterStatus } from "./store.ts";
import { updateTexts as t } from "./texts.ts";
import { restartToUpdate } from "./updates.ts";

export function UpdateBanner() {
  const phase = useUpdaterStatus((s) => s.phase);
  const version = useUpdaterStatus((s) => s.version);
  const notes = useUpdaterStatus((s) => s.notes);
  const session = useActiveSession();
  if (phase !== "ready") return null;
  return (
    <div role="status" className="mx-2 mb-2 flex flex-col gap-1.5 rounded-[10px] border border-line bg-raised px-3 py-2.5 text-[12.5px]">
      <div className="flex items-center gap-2">
        <RefreshCw size={13} aria-hidden className="shrink-0 text-focus" />
        <span className="min-w-0 flex-1 font-medium text-fg">{t.bannerReady(version ?? "")}</span>
        <Button size="sm" variant="primary" onClick={() => void restartToUpdate(restartFailed)}>
          {t.restart}
        </Button>
      </div>
      {notes && <p className="line-clamp-3 whitespace-pre-line text-[12px] text-fg-3">{notes}</p>}
      {session.data && <p className="text-[11.5px] text-fg-3">{t.timerKeepsRunning}</p>}
    </div>
  );
}
