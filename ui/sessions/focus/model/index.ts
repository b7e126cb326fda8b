// The Focus screen's rules without React: what the screen shows from the folded state and `now`.
export * from "./rules.ts";
