// The board model: records, keys, provider capabilities, columns, sorts and parent rules. No React.
export type * from "./types.ts";
export * from "./keys.ts";
export * from "./capabilities.ts";
export * from "./columns.ts";
export * from "./sort.ts";
export * from "./tree.ts";
export * from "./dates.ts";
export * from "./placement.ts";
export * from "./parents.ts";
export * from "./page.ts";
export * from "./tray.ts";
export * from "./statuses.ts";
