// "What’s new" after an update: the release notes added since the user last saw them. The first run
// only marks today's notes as seen.
import { Sparkles } from "lucide-react";
import { useEffect, useState } from "react";
import { Button, Dialog } from "../../core/kit/index.ts";
import { noteDate, notesSince } from "./model/notes.ts";
import { latestReleaseId } from "../../sessions/model/index.ts";
import { releaseNotes, type ReleaseNote } from "./releaseNotes.ts";
import { whatsNewTexts as t } from "./texts.ts";
import { useFirstRun } from "./store.ts";
import { useWhatsNewStore } from "./whatsNewStore.ts";

export function WhatsNewDialog({ notes = releaseNotes }: { notes?: readonly ReleaseNote[] }) {
  const [entries, setEntries] = useState<ReleaseNote[]>([]);
  const [open, setOpen] = useState(false);
  // The first-run question goes first; the notes follow once it is answered.
  const waiting = useFirstRun((s) => s.state !== "settled");
  useEffect(() => {
    const { seen, markSeen } = useWhatsNewStore.getState();
    if (seen === null) {
      markSeen(latestReleaseId(notes));
      return;
    }
    const since = notesSince("mac", seen, notes);
    if (since.length > 0) {
      setEntries(since);
      setOpen(true);
    }
  }, [notes]);
  const close = () => {
    setOpen(false);
    useWhatsNewStore.getState().markSeen(latestReleaseId(notes));
  };
  return (
    <Dialog open={open && !waiting} onClose={close} title={t.title} description={t.description} width={480}>
      <div className="flex flex-col gap-4">
        {entries.map((entry) => (
          <section key={entry.id} className="flex flex-col gap-1.5">
            <h3 className="flex items-center gap-1.5 text-[12.5px] font-medium text-fg-2">
              <Sparkles size={13} aria-hidden className="text-focus" />
              {noteDate(entry.date)}
            </h3>
            <ul className="ml-5 list-disc space-y-1 text-[13px] text-fg">
              {entry.mac.map((item, i) => (
                <li key={i}>{item}</li>
              ))}
            </ul>
          </section>
        ))}
        <div className="flex justify-end">
          <Button variant="primary" autoFocus onClick={close}>
            {t.gotIt}
          </Button>
        </div>
      </div>
    </Dialog>
  );
}
