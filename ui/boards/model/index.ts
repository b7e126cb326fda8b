// The board model: records, provider capabilities, parent rules, and the records' keys, columns, sorts
// and job steps (ui/core/model/boards, which the timer reads too). No React.
export type * from "./types.ts";
export * from "../../core/model/boards/index.ts";
export * from "./capabilities.ts";
export * from "./tree.ts";
export * from "./dates.ts";
export * from "./placement.ts";
export * from "./parents.ts";
export * from "./page.ts";
export * from "./tray.ts";
export * from "./statuses.ts";
