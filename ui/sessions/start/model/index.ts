// The start rules without React: the start choice, which timer a task starts with, the quick box's
// command words, the chooser's length fields and the start prompts.
export * from "./choice.ts";
export * from "./format.ts";
export * from "./words.ts";
export * from "./lengths.ts";
export * from "./prompts.ts";
export * from "./quick.ts";
