// Files on a task: which ones a Vantle card takes, how they are named, sized and counted. Pure: the
// clock is passed in where a name needs it. The stand-in hub checks uploads with the same rules.
import type { Attachment } from "../../../core/hub/records.ts";

/** What a Vantle card takes, by extension (lower case). */
export const acceptedExtensions: readonly string[] = [
  "jpg",
  "jpeg",
  "png",
  "webp",
  "gif",
  "heic",
  "heif",
  "pdf",
  "txt",
  "csv",
  "rtf",
  "doc",
  "docx",
  "xls",
  "xlsx",
  "ppt",
  "pptx",
  "odt",
  "ods",
  "odp",
  "pages",
  "numbers",
  "key",
  "mp4",
  "mov",
  "m4v",
  "webm",
  "m4a",
  "mp3",
  "wav",
  "aac",
];
/** The most a Vantle card holds, in megabytes of 1024 × 1024 bytes. */
export const cardLimitMb = 20;
/** The longest side of a stored photo. */
export const maxImageSide = 2560;

const imageExtensions = ["jpg", "jpeg", "png", "webp", "gif", "heic", "heif"];
const videoExtensions = ["mp4", "mov", "m4v", "webm"];
const audioExtensions = ["m4a", "mp3", "wav", "aac"];

export const filesTexts = {
  takes: "Vantle cards take photos, PDFs, documents, and short videos or recordings.",
  takesNot: (ext: string) => `Vantle cards take photos, PDFs, documents, and short videos or recordings, not .${ext} files.`,
  tooLarge: (mb: number) => `That file is larger than ${mb} MB, the most a Vantle card holds.`,
};

/** The text after the last ".", lower case; empty when there is none. */
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

export function attachmentProblem(name: string, size: number, limitMb = cardLimitMb): string | null {
  const ext = extensionOf(name);
  if (ext === "") return filesTexts.takes;
  if (!acceptedExtensions.includes(ext)) return filesTexts.takesNot(ext);
  if (size > limitMb * 1024 * 1024) return filesTexts.tooLarge(limitMb);
  return null;
}

export type AttachmentKind = "image" | "pdf" | "video" | "audio" | "document";

export function attachmentKind(attachment: Pick<Attachment, "mime" | "title">): AttachmentKind {
  const mime = (attachment.mime ?? "").toLowerCase();
  const ext = extensionOf(attachment.title ?? "");
  if (mime.startsWith("image/") || imageExtensions.includes(ext)) return "image";
  if (mime === "application/pdf" || ext === "pdf") return "pdf";
  if (mime.startsWith("video/") || videoExtensions.includes(ext)) return "video";
  if (mime.startsWith("audio/") || audioExtensions.includes(ext)) return "audio";
  return "document";
}

export function formatBytes(n: number | null | undefined): string {
  if (typeof n !== "number" || !Number.isFinite(n) || n < 0) return "";
  if (n < 1024) return `${n} B`;
  if (n < 1024 * 1024) return `${Math.max(1, Math.round(n / 1024))} KB`;
  const mb = n / (1024 * 1024);
  if (mb < 10) {
    const one = (Math.round(mb * 10) / 10).toFixed(1).replace(/\.0$/, "");
    return `${one} MB`;
  }
  return `${Math.round(mb)} MB`;
}

export function fitImageSize(width: number, height: number, limit = maxImageSide): { width: number; height: number } {
  const longer = Math.max(width, height);
  if (!(longer > limit) || !(longer > 0)) return { width, height };
  const scale = limit / longer;
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

export function badgeCount(n: number | null | undefined): string {
  if (!n) return "";
  return n > 99 ? "99+" : String(n);
}

const two = (n: number) => String(n).padStart(2, "0");

/**
 * A pasted screenshot arrives as "image.<ext>": it is named by the time it was pasted (local time).
 * Any other name stays; an empty one becomes "file".
 */
export function screenshotName(name: string, now: Date): string {
  if (name === "") return "file";
  const found = /^image\.([^.]+)$/.exec(name);
  if (!found) return name;
  const d = now;
  return `Screenshot ${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} at ${two(d.getHours())}.${two(d.getMinutes())}.${two(d.getSeconds())}.${found[1]}`;
}

/** Whether a file is a HEIC or HEIF photo, by its name or its type. */
export function isHeic(name: string, type: string): boolean {
  const ext = extensionOf(name);
  return ext === "heic" || ext === "heif" || /^image\/hei[cf]/i.test(type);
}

/** The name a re-encoded photo is stored under: HEIC and HEIF become ".jpg". */
export function shrunkName(name: string, type: string): string {
  if (!isHeic(name, type)) return name;
  const dot = name.lastIndexOf(".");
  return `${dot < 0 ? name : name.slice(0, dot)}.jpg`;
}

const bidiAndControl = /[\p{Cc}\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/gu;

/** A file name as a hub keeps it: no folder parts, no control or direction marks, at most 255 bytes, never empty. */
export function cleanFileTitle(raw: string): string {
  const base = raw.split(/[\\/]/).pop() ?? "";
  let title = base.replace(bidiAndControl, "").trim();
  if (title === "" || title === "." || title === "..") return "file";
  const bytes = (s: string) => new TextEncoder().encode(s).length;
  if (bytes(title) <= 255) return title;
  const dot = title.lastIndexOf(".");
  const ext = dot > 0 && bytes(title.slice(dot)) <= 16 ? title.slice(dot) : "";
  const stem = [...(ext ? title.slice(0, dot) : title)];
  while (stem.length > 0 && bytes(stem.join("") + ext) > 255) stem.pop();
  title = stem.join("") + ext;
  return title === "" ? "file" : title;
}
