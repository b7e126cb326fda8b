// The rules of a task's files: what a card takes, kinds, sizes, photo sizes, badges, screenshot
// names, hub-side file names, and where a photo's metadata hides.
import { attachmentKind, attachmentProblem, badgeCount, cleanFileTitle, fitImageSize, formatBytes, screenshotName, shrunkName } from "./model/files.ts";
import { hasPhotoMetadata, photoFormat } from "./model/metadata.ts";

describe("attachmentProblem", () => {
  it.each([
    ["notes.zip", 10, 20, "Vantle cards take photos, PDFs, documents, and short videos or recordings, not .zip files."],
    ["README", 10, 20, "Vantle cards take photos, PDFs, documents, and short videos or recordings."],
    ["trailing.", 10, 20, "Vantle cards take photos, PDFs, documents, and short videos or recordings."],
    ["Photo.JPG", 10, 20, null],
    ["archive.tar.gz", 10, 20, "Vantle cards take photos, PDFs, documents, and short videos or recordings, not .gz files."],
    ["brief.pdf", 25 * 1024 * 1024, 20, "That file is larger than 20 MB, the most a Vantle card holds."],
    ["brief.pdf", 20 * 1024 * 1024, 20, null],
    ["brief.pdf", 20 * 1024 * 1024 + 1, 20, "That file is larger than 20 MB, the most a Vantle card holds."],
    ["clip.mov", 6 * 1024 * 1024, 5, "That file is larger than 5 MB, the most a Vantle card holds."],
  ])("%s of %d bytes under %d MB", (name, size, limit, problem) => {
    expect(attachmentProblem(name, size, limit)).toBe(problem);
  });
});

describe("attachmentKind", () => {
  it.each([
    [{ mime: "image/png", title: "x" }, "image"],
    [{ mime: null, title: "IMG_1.HEIC" }, "image"],
    [{ mime: "application/pdf", title: "x" }, "pdf"],
    [{ mime: null, title: "a.pdf" }, "pdf"],
    [{ mime: "video/quicktime", title: "x" }, "video"],
    [{ mime: null, title: "a.webm" }, "video"],
    [{ mime: "audio/mpeg", title: "x" }, "audio"],
    [{ mime: null, title: "memo.m4a" }, "audio"],
    [{ mime: "application/zip", title: "a.docx" }, "document"],
    [{ mime: null, title: "" }, "document"],
  ])("%o is %s", (attachment, kind) => {
    expect(attachmentKind(attachment)).toBe(kind);
  });
});

describe("formatBytes", () => {
  it.each([
    [null, ""],
    [undefined, ""],
    [Infinity, ""],
    [-1, ""],
    [Number.NaN, ""],
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1536, "2 KB"],
    [1048575, "1024 KB"],
    [1048576, "1 MB"],
    [1.5 * 1048576, "1.5 MB"],
    [9.96 * 1048576, "10 MB"],
    [15728640, "15 MB"],
  ])("%s gives %j", (n, text) => {
    expect(formatBytes(n as number)).toBe(text);
  });
});

describe("fitImageSize", () => {
  it.each([
    [3000, 2000, 2560, { width: 2560, height: 1707 }],
    [2000, 3000, 2560, { width: 1707, height: 2560 }],
    [1200, 800, 2560, { width: 1200, height: 800 }],
    [2560, 2560, 2560, { width: 2560, height: 2560 }],
    [100000, 1, 2560, { width: 2560, height: 1 }],
    [0, 0, 2560, { width: 0, height: 0 }],
    [-5, -3, 2560, { width: -5, height: -3 }],
  ])("%d × %d within %d", (w, h, limit, size) => {
    expect(fitImageSize(w, h, limit)).toEqual(size);
  });
});

describe("badgeCount and names", () => {
  it.each([
    [0, ""],
    [null, ""],
    [1, "1"],
    [99, "99"],
    [100, "99+"],
  ])("badge of %s is %j", (n, text) => {
    expect(badgeCount(n)).toBe(text);
  });

  const pasted = new Date(2026, 2, 3, 14, 5, 9);
  it.each([
    ["image.png", "Screenshot 2026-03-03 at 14.05.09.png"],
    ["image.jpeg", "Screenshot 2026-03-03 at 14.05.09.jpeg"],
    ["image.tar.gz", "image.tar.gz"],
    ["my image.png", "my image.png"],
    ["image", "image"],
    ["", "file"],
  ])("a pasted %j is stored as %j", (name, stored) => {
    expect(screenshotName(name, pasted)).toBe(stored);
  });

  it.each([
    ["IMG_1.HEIC", "", "IMG_1.jpg"],
    ["photo", "image/heif", "photo.jpg"],
    ["photo.png", "image/png", "photo.png"],
  ])("a shrunk %s (%s) is named %s", (name, type, out) => {
    expect(shrunkName(name, type)).toBe(out);
  });

  it.each([
    ["../../etc/passwd.txt", "passwd.txt"],
    ["C:\\Users\\ada\\plan.pdf", "plan.pdf"],
    ["evil\u202Egnp.txt", "evilgnp.txt"],
    ["a\u0000b\u007f.pdf", "ab.pdf"],
    ["", "file"],
    ["../", "file"],
    ["\u200f", "file"],
    [`${"x".repeat(300)}.pdf`, `${"x".repeat(251)}.pdf`],
    [`${"é".repeat(200)}.pdf`, `${"é".repeat(125)}.pdf`],
    ["😀".repeat(100), "😀".repeat(63)],
  ])("the hub keeps %j as %j", (raw, kept) => {
    expect(cleanFileTitle(raw)).toBe(kept);
    expect(new TextEncoder().encode(cleanFileTitle(raw)).length).toBeLessThanOrEqual(255);
  });
});

const bytes = (...parts: (string | number[])[]) => new Uint8Array(parts.flatMap((p) => (typeof p === "string" ? [...p].map((c) => c.charCodeAt(0)) : p)));
const be16 = (n: number) => [n >> 8, n & 255];
const be32 = (n: number) => [(n >>> 24) & 255, (n >> 16) & 255, (n >> 8) & 255, n & 255];
const le32 = (n: number) => [n & 255, (n >> 8) & 255, (n >> 16) & 255, (n >>> 24) & 255];
const jpegSegment = (marker: number, body: string) => [0xff, marker, ...be16(body.length + 2), ...[...body].map((c) => c.charCodeAt(0))];
const pngChunk = (type: string, body: string) => [...be32(body.length), ...[...(type + body)].map((c) => c.charCodeAt(0)), 0, 0, 0, 0];
const webpChunk = (type: string, body: string) => [
  ...[...type].map((c) => c.charCodeAt(0)),
  ...le32(body.length),
  ...[...body].map((c) => c.charCodeAt(0)),
  ...(body.length % 2 ? [0] : []),
];

describe("hasPhotoMetadata", () => {
  const soi = [0xff, 0xd8];
  const sos = [0xff, 0xda, 0, 2];
  const pngHead = "\x89PNG\r\n\x1a\n";
  it.each([
    ["a JPEG with JFIF only", bytes(soi, jpegSegment(0xe0, "JFIF\0\x01\x01"), sos), false],
    ["a JPEG with Exif after JFIF", bytes(soi, jpegSegment(0xe0, "JFIF\0"), jpegSegment(0xe1, "Exif\0\0MM\0*"), sos), true],
    ["a JPEG with XMP", bytes(soi, jpegSegment(0xe1, "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>"), sos), true],
    ["a JPEG whose scan data holds the word Exif", bytes(soi, sos, "Exif\0\0"), false],
    ["a cut-off JPEG", bytes(soi, [0xff, 0xe1, 0xff]), false],
    ["a PNG with text only", bytes(pngHead, pngChunk("IHDR", "0123456789abc"), pngChunk("tEXt", "Comment\0hi"), pngChunk("IEND", "")), false],
    ["a PNG with eXIf", bytes(pngHead, pngChunk("IHDR", "0123456789abc"), pngChunk("eXIf", "MM\0*"), pngChunk("IEND", "")), true],
    ["a PNG with XMP text", bytes(pngHead, pngChunk("iTXt", "XML:com.adobe.xmp\0\0\0\0\0<x/>"), pngChunk("IEND", "")), true],
    ["a WebP without metadata", bytes("RIFF", le32(20), "WEBP", webpChunk("VP8 ", "abc")), false],
    ["a WebP with EXIF", bytes("RIFF", le32(30), "WEBP", webpChunk("VP8X", "0123456789"), webpChunk("EXIF", "MM\0*")), true],
    ["a WebP with XMP", bytes("RIFF", le32(30), "WEBP", webpChunk("XMP ", "<x/>")), true],
    ["a PDF", bytes("%PDF-1.4 Exif\0\0"), false],
  ])("%s: %s", (_case, file, has) => {
    expect(hasPhotoMetadata(file)).toBe(has);
  });

  it("tells the three formats apart by their first bytes", () => {
    expect([bytes([0xff, 0xd8, 0xff]), bytes("\x89PNG\r\n\x1a\n"), bytes("RIFF\0\0\0\0WEBP"), bytes("GIF89a")].map(photoFormat)).toEqual([
      "jpeg",
      "png",
      "webp",
      null,
    ]);
  });
});
