// The end of the account settings: the app's version and the state of its updates.
import { useEffect, useState } from "react";
import { inDesktopShell } from "../../core/bridge/index.ts";
import { Button, SectionLabel, Surface } from "../../core/kit/index.ts";
import { showToast } from "../../core/toast/store.ts";
import { aboutLine } from "./model/about.ts";
import { DownloadBar } from "./DownloadBar.tsx";
import { useUpdaterStatus } from "./store.ts";
import { updateTexts as t } from "./texts.ts";
import { appVersion, buildUpdates, checkForUpdates, restartToUpdate } from "./updates.ts";

/** Tells the user when neither restart went through, so "Restart" never silently does nothing. */
export function restartFailed(): void {
  showToast("error", t.restartFailed);
}

export function AboutSection({ inShell = inDesktopShell, updates = buildUpdates() }: { inShell?: boolean; updates?: boolean }) {
  const status = useUpdaterStatus();
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    void appVersion().then((v) => {
      if (live) setVersion(v);
    });
    return () => {
      live = false;
    };
  }, []);
  const line = aboutLine(inShell, status, updates);
  return (
    <section className="flex flex-col gap-2" aria-label={t.about}>
      <SectionLabel>{t.about}</SectionLabel>
      <Surface className="flex items-center gap-4 px-4 py-3">
        <div className="min-w-0 flex-1">
          <div className="text-[13px] text-fg">
            {t.product}
            {version && <span className="tnum ml-1.5 text-fg-3">{version}</span>}
          </div>
          <div role="status" className={line.danger ? "mt-0.5 text-[12px] text-danger" : "mt-0.5 text-[12px] text-fg-3"}>
            {line.text}
          </div>
          {status.phase === "downloading" && <DownloadBar className="mt-2" />}
        </div>
        {line.action === "restart" ? (
          <Button size="sm" variant="primary" onClick={() => void restartToUpdate(restartFailed)}>
            {t.restart}
          </Button>
        ) : (
          <Button size="sm" disabled={!inShell || !updates} loading={line.busy} onClick={() => void checkForUpdates(true)}>
            {t.check}
          </Button>
        )}
      </Surface>
    </section>
  );
}
