// Money rules shared by the page and the stand-in hub. Pure: no clock, no state.

/**
 * Whole billable minutes for worked seconds, rounded up to the unit (minutes); unit 0 means exact
 * minutes, halves up. Under a minute never bills, whatever the unit.
 */
export function billableMinutes(seconds: number, unit: number): number {
  if (!(seconds >= 60)) return 0;
  if (unit > 0) return Math.ceil(seconds / (unit * 60)) * unit;
  return Math.floor(seconds / 60 + 0.5);
}
