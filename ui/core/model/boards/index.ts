// The board records' own rules, which the timer and the boards read alike: the keys that name boards
// and cards, columns, sorts and a job's next step. Pure: no React, no clock.
export * from "./keys.ts";
export * from "./columns.ts";
export * from "./sort.ts";
export * from "./jobs.ts";
