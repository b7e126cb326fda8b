// A task's files: the rules of what a card takes, the photo shrinking, the tray's section and viewer.
export * from "./model/files.ts";
export { hasPhotoMetadata, photoFormat } from "./model/metadata.ts";
export { shrinkImage, UnreadablePhotoError } from "./shrink.ts";
export { Attachments } from "./Attachments.tsx";
export { PhotoViewer, photoLine } from "./PhotoViewer.tsx";
export { filesTexts as fileTexts } from "./texts.ts";
