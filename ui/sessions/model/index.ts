// The session model: records, the fold, the event validator and the small shared helpers.
// Pure modules only, importable by the page and by the stand-in hub alike.
export type * from "../../core/hub/sessionTypes.ts";
export * from "./fold.ts";
export * from "./validate.ts";
export * from "./format.ts";
export * from "./modes.ts";
export * from "../../core/model/dates.ts";
export * from "./rules.ts";
export * from "./texts.ts";
export { quoted } from "../texts.ts";
