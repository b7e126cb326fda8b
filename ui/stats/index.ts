// The Stats area: its screen registers itself; these are its pure rules for others to read.
export { normalFilter, sameFilter, filterSummary, spaceWording } from "./model/stats.ts";
export type { Week, SpanStats } from "./model/types.ts";
