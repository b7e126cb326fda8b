// Whether a photo file carries metadata that may hold its location (Exif or XMP), read from its bytes
// without decoding it: JPEG segments, PNG chunks and WebP chunks.

const ascii = (bytes: Uint8Array, at: number, length: number) => String.fromCharCode(...bytes.subarray(at, at + length));
const xmpMark = "http://ns.adobe.com/xap/1.0/";

function jpegHasMetadata(b: Uint8Array): boolean {
  let at = 2;
  while (at + 4 <= b.length) {
    if (b[at] !== 0xff) return false;
    const marker = b[at + 1]!;
    if (marker === 0xff) {
      at += 1;
      continue;
    }
    // Start of scan or end of image: no more header segments.
    if (marker === 0xda || marker === 0xd9) return false;
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
      at += 2;
      continue;
    }
    const length = (b[at + 2]! << 8) | b[at + 3]!;
    if (length < 2) return false;
    if (marker === 0xe1) {
      if (ascii(b, at + 4, 6) === "Exif\0\0" || ascii(b, at + 4, xmpMark.length) === xmpMark) return true;
    }
    at += 2 + length;
  }
  return false;
}

function pngHasMetadata(b: Uint8Array): boolean {
  let at = 8;
  while (at + 8 <= b.length) {
    const length = ((b[at]! << 24) >>> 0) + (b[at + 1]! << 16) + (b[at + 2]! << 8) + b[at + 3]!;
    const type = ascii(b, at + 4, 4);
    if (type === "eXIf") return true;
    if ((type === "iTXt" || type === "tEXt" || type === "zTXt") && ascii(b, at + 8, 17) === "XML:com.adobe.xmp") return true;
    if (type === "IEND") return false;
    at += 12 + length;
  }
  return false;
}

function webpHasMetadata(b: Uint8Array): boolean {
  let at = 12;
  while (at + 8 <= b.length) {
    const type = ascii(b, at, 4);
    if (type === "EXIF" || type === "XMP ") return true;
    const length = b[at + 4]! + (b[at + 5]! << 8) + (b[at + 6]! << 16) + ((b[at + 7]! << 24) >>> 0);
    at += 8 + length + (length % 2);
  }
  return false;
}

export type PhotoFormat = "jpeg" | "png" | "webp" | null;

export function photoFormat(b: Uint8Array): PhotoFormat {
  if (b.length >= 3 && b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff) return "jpeg";
  if (b.length >= 8 && ascii(b, 0, 8) === "\x89PNG\r\n\x1a\n") return "png";
  if (b.length >= 12 && ascii(b, 0, 4) === "RIFF" && ascii(b, 8, 4) === "WEBP") return "webp";
  return null;
}

/** Whether the photo holds Exif or XMP metadata; a file of another format answers false. */
export function hasPhotoMetadata(b: Uint8Array): boolean {
  switch (photoFormat(b)) {
    case "jpeg":
      return jpegHasMetadata(b);
    case "png":
      return pngHasMetadata(b);
    case "webp":
      return webpHasMetadata(b);
    default:
      return false;
  }
}
