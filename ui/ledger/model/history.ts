// The preset history chart's geometry: hours worked per job against the allowance, as SVG
// coordinates. Pure: the component only draws what this answers.
import type { TimerMode } from "../../core/hub/records.ts";

export type HistoryPoint = { worked: number; allowed: number; over: number; completed: boolean; note: boolean };

export const chartBox = { width: 600, height: 150, left: 36, right: 12, top: 10, bottom: 22 } as const;

export type ChartGeometry = {
  /** The scale's top, in hours. */
  top: number;
  grid: { y: number; label: string }[];
  dots: { x: number; y: number; colour: "amber" | "green" | "accent"; ring: boolean; allowedY: number | null }[];
  /** The worked times joined, or null with fewer than two points. */
  workedLine: string | null;
  /** The allowances joined as a dashed line (two or more), or the one allowance's dot. */
  allowanceLine: string | null;
  allowanceDot: { x: number; y: number } | null;
  usualY: number | null;
  /** Which points carry a date label under them. */
  labelled: number[];
};

const quarter = (h: number) => Math.round(h * 4) / 4;

export function hoursLabel(hours: number): string {
  if (hours >= 1) return `${Number(hours.toFixed(1))}h`;
  return `${Math.round(hours * 60)}m`;
}

/** Seconds in, coordinates out; `usual` in seconds or null. */
export function historyGeometry(points: readonly HistoryPoint[], usual: number | null): ChartGeometry {
  const { width, height, left, right, top: marginTop, bottom } = chartBox;
  const w = width - left - right;
  const h = height - marginTop - bottom;
  const largest = Math.max(60, usual ?? 0, ...points.flatMap((p) => [p.worked, p.allowed])) / 3600;
  const top = largest * 1.15;
  const y = (seconds: number) => marginTop + h - (seconds / 3600 / top) * h;
  const x = (i: number) => left + (points.length === 1 ? w / 2 : (i * w) / (points.length - 1));
  const grid = [0, quarter(top / 2), quarter(top)].map((hours) => ({ y: marginTop + h - (hours / top) * h, label: hoursLabel(hours) }));
  const dots = points.map((p, i) => ({
    x: x(i),
    y: y(p.worked),
    colour: (p.over > 0 ? "amber" : p.completed ? "green" : "accent") as "amber" | "green" | "accent",
    ring: p.note,
    allowedY: p.allowed > 0 ? y(p.allowed) : null,
  }));
  const path = (list: { x: number; y: number }[]) =>
    list.length < 2 ? null : list.map((p, i) => `${i === 0 ? "M" : "L"}${p.x.toFixed(1)},${p.y.toFixed(1)}`).join(" ");
  const allowances = dots.filter((d) => d.allowedY !== null).map((d) => ({ x: d.x, y: d.allowedY! }));
  const every = points.length <= 8 ? 1 : Math.ceil(points.length / 8);
  return {
    top,
    grid,
    dots,
    workedLine: path(dots),
    allowanceLine: path(allowances),
    allowanceDot: allowances.length === 1 ? allowances[0]! : null,
    usualY: usual === null ? null : y(usual),
    labelled: points.map((_, i) => i).filter((i) => i % every === 0),
  };
}

// ---- advice under the chart ---------------------------------------------------------------------------

type AdviceStep = {
  key: string;
  title: string;
  description: string | null;
  mode: TimerMode | null;
  section: string | null;
  per_area: boolean;
  allotted_minutes: number | null;
};

/**
 * "Set allowances": every step of the preset with the minutes its jobs usually take (rounded, at
 * least 1) where a usual time is known, else its own allowance; `differ` counts the steps whose
 * allowance changes.
 */
export function allowancesFromUsual(
  steps: readonly AdviceStep[],
  usual: readonly { key: string; usual_seconds: number | null }[],
): { differ: number; steps: Pick<AdviceStep, "key" | "title" | "description" | "mode" | "section" | "per_area" | "allotted_minutes">[] } {
  const byKey = new Map(usual.map((u) => [u.key, u.usual_seconds]));
  let differ = 0;
  const out = steps.map((s) => {
    const seconds = byKey.get(s.key);
    const minutes = typeof seconds === "number" ? Math.max(1, Math.round(seconds / 60)) : s.allotted_minutes;
    if (minutes !== s.allotted_minutes) differ += 1;
    return { key: s.key, title: s.title, description: s.description, mode: s.mode, section: s.section, per_area: s.per_area, allotted_minutes: minutes };
  });
  return { differ, steps: out };
}

export const adviceTexts = {
  allowancesTitle: "Set allowances to what jobs take",
  allowancesMatch: "The allowances already match what these jobs usually take.",
  allowancesDiffer: (k: number) => (k === 1 ? "1 step differs from what its jobs usually take." : `${k} steps differ from what its jobs usually take.`),
  setAllowances: "Set allowances",
  askAllowances: "Set the allowances to what jobs take?",
  askAllowancesBody: (k: number) =>
    `${k} ${k === 1 ? "step gets" : "steps get"} the time it usually takes across these jobs; steps no job has touched keep their allowance. Jobs already made are not changed.`,
  allowancesSaved: (name: string) => `“${name}” now allows what its jobs take.`,
  quoteLow: "The quote is low for what these jobs take",
  quoteHigh: "The quote is high for what these jobs take",
  quoteAdvice: (preset: string, quote: string, usual: string, effective: string, rate: string, suggested: string) =>
    `${preset}: quoted ${quote}, jobs usually take ${usual}, so ${effective}/h against your ${rate}/h. Quote nearer ${suggested}?`,
  setQuote: (suggested: string) => `Set quote to ${suggested}`,
  quoteSaved: (name: string, suggested: string) => `“${name}” now quotes ${suggested}.`,
  worth: (rate: string, worth: string) => `At your ${rate}/h, a job like this is worth about ${worth}`,
  against: (quote: string) => ` against its usual quote of ${quote}`,
} as const;

/** What a job of the usual time is worth at the user's rate, to a whole amount; null without both. */
export function usualWorth(usualSeconds: number | null, rate: number | null | undefined): number | null {
  if (usualSeconds === null || !rate || rate <= 0) return null;
  return Math.round((usualSeconds / 3600) * rate);
}
