export * from "./palette.ts";
export * from "./theme.ts";
export * from "./appSize.ts";
export * from "./touchMode.ts";
