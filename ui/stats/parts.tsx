// Small pieces the Stats views share: skeletons, the error line, summary, chips and bars.
import type { ReactNode } from "react";
import { errorText } from "../core/hub/index.ts";
import { Button, classNames } from "../core/kit/index.ts";
import type { Tone } from "./model/stats.ts";

export function Skeletons() {
  return (
    <div aria-busy="true" data-testid="stats-skeleton" className="flex flex-col gap-3">
      {[0, 1, 2].map((i) => (
        <div key={i} className="h-28 animate-pulse rounded-2xl bg-raised" />
      ))}
    </div>
  );
}

export function ErrorText({ error, retry }: { error: unknown; retry?: () => void }) {
  return (
    <div role="alert" className="flex items-center gap-3 rounded-xl bg-[color-mix(in_srgb,var(--vt-danger)_10%,transparent)] px-3 py-2 text-[13px] text-danger">
      <span className="flex-1">{errorText(error)}</span>
      {retry && (
        <Button size="sm" variant="ghost" onClick={retry}>
          Retry
        </Button>
      )}
    </div>
  );
}

export function Section({ title, right, children, className }: { title: ReactNode; right?: ReactNode; children: ReactNode; className?: string }) {
  return (
    <section className={classNames("rounded-2xl hairline border-line bg-surface p-4", className)}>
      <div className="mb-3 flex items-center justify-between gap-3">
        <h3 className="text-[13px] font-semibold text-fg">{title}</h3>
        {right}
      </div>
      {children}
    </section>
  );
}

export const toneColour: Record<Tone, string | undefined> = { more: "var(--vt-flow)", less: "var(--vt-coral)", same: undefined, none: undefined };

export function Swatch({ colour, label }: { colour: string; label: string }) {
  return (
    <span className="inline-flex items-center gap-1.5 text-[11.5px] text-fg-3">
      <span aria-hidden className="inline-block h-2.5 w-2.5 rounded-[3px]" style={{ background: colour }} />
      {label}
    </span>
  );
}

/** A horizontal bar row: name, figures and a bar of the given share (billed part first when given). */
export function BarRow({
  name,
  figures,
  share,
  billedShare,
  onClick,
}: {
  name: ReactNode;
  figures: ReactNode;
  share: number;
  billedShare?: number;
  onClick?: () => void;
}) {
  const body = (
    <>
      <div className="flex items-baseline justify-between gap-3 text-[12.5px]">
        <span className="min-w-0 truncate text-fg">{name}</span>
        <span className="shrink-0 tabular-nums text-fg-2">{figures}</span>
      </div>
      <div className="mt-1 flex h-1.5 overflow-hidden rounded-full bg-track">
        {billedShare !== undefined && <div style={{ width: `${billedShare * 100}%`, background: "var(--vt-focus-deep)" }} />}
        <div style={{ width: `${(share - (billedShare ?? 0)) * 100}%`, background: "var(--vt-focus)" }} />
      </div>
    </>
  );
  return onClick ? (
    <button type="button" onClick={onClick} className="block w-full text-left">
      {body}
    </button>
  ) : (
    <div>{body}</div>
  );
}

export const mix = (colour: string, strength: number) =>
  strength <= 0 ? "var(--vt-raised)" : `color-mix(in srgb, ${colour} ${Math.round(strength * 100)}%, var(--vt-raised))`;
