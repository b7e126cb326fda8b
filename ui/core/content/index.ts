export { MarkdownImage } from "./MarkdownImage.tsx";
export { followImagePolicy, imagePolicyHub } from "./imagePolicy.ts";
export { imageTexts } from "./texts.ts";
