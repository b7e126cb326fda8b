// Shared queues of a team space: their rules, operations and hooks, and their screens.
export * from "./rules.ts";
export { sharedTexts, providerName, cutTitle as cutSharedTitle } from "./texts.ts";
export { resetSharedMemory, sharedDeps, sharedMemory, putBackOf } from "./links.ts";
export * from "./operations.ts";
export * from "./hooks.ts";
