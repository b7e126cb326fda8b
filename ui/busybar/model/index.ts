// The bar's pure rules: what it shows, as a function of the session and the instant.
export * from "./text.ts";
export * from "./elements.ts";
export * from "./compose.ts";
export * from "./fresh.ts";
export * from "./handback.ts";
export * from "./trail.ts";
export * from "./reasons.ts";
export * from "./loop.ts";
