// The pieces every settings section is drawn with: a titled block and a row with its explanation.
import type { ReactNode } from "react";
import { SectionLabel } from "../kit/index.ts";

export function SettingsBlock({ title, hint, children, right }: { title: ReactNode; hint?: ReactNode; children?: ReactNode; right?: ReactNode }) {
  return (
    <section className="flex flex-col gap-3" aria-label={typeof title === "string" ? title : undefined}>
      <div className="flex items-center justify-between gap-3">
        <SectionLabel>{title}</SectionLabel>
        {right}
      </div>
      {hint && <p className="-mt-1 text-[12px] text-fg-3">{hint}</p>}
      {children}
    </section>
  );
}

export function SettingRow({ title, hint, children }: { title: ReactNode; hint?: ReactNode; children?: ReactNode }) {
  return (
    <div className="flex items-start gap-4">
      <div className="min-w-0 flex-1">
        <div className="text-[13px] font-medium text-fg">{title}</div>
        {hint && <div className="mt-0.5 text-[12px] text-fg-3">{hint}</div>}
      </div>
      {children}
    </div>
  );
}

/** A small label beside a name (a provider's kinds, a job board). */
export function Tag({ children, title }: { children: ReactNode; title?: string }) {
  return (
    <span title={title} className="inline-flex h-5 items-center rounded-full bg-raised px-2 text-[11px] font-medium text-fg-2">
      {children}
    </span>
  );
}
