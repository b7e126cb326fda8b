// The preset history chart's geometry: hours worked per job against the allowance, as SVG
// coordinates. Pure: the component only draws what this answers.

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
  const path = (list: { x: number; y: number }[]) => (list.length < 2 ? null : list.map((p, i) => `${i === 0 ? "M" : "L"}${p.x.toFixed(1)},${p.y.toFixed(1)}`).join(" "));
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
