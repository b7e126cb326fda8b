// The BUSY Bar area of the page.
export * from "./model/index.ts";
export { barTexts } from "./texts.ts";
export * from "./target.ts";
