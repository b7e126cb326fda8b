// The download's progress, a thin bar under the unchanged "Downloading <version>…" line.
import { classNames } from "../../core/kit/index.ts";
import { progressShare } from "./model/about.ts";
import { useUpdaterStatus } from "./store.ts";
import { updateTexts as t } from "./texts.ts";

export function DownloadBar({ className }: { className?: string }) {
  const progress = useUpdaterStatus((s) => s.progress);
  const version = useUpdaterStatus((s) => s.version);
  const share = progressShare(progress);
  return (
    <div
      role="progressbar"
      aria-label={t.progress(version ?? "")}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={share === null ? undefined : Math.round(share * 100)}
      className={classNames("h-1 w-full overflow-hidden rounded-full bg-raised", className)}
    >
      <div
        className={classNames("h-full rounded-full bg-focus transition-[width] duration-300", share === null && "animate-pulse")}
        style={{ width: `${share === null ? 30 : share * 100}%` }}
      />
    </div>
  );
}
