// Photos for Vantle cards, shrunk on this device before they are sent: at most 2560 pixels on the
// longer side, turned upright, and never carrying their metadata (the location among it) to the hub.
import { fitImageSize, isHeic, maxImageSide, shrunkName } from "./model/files.ts";
import { hasPhotoMetadata } from "./model/metadata.ts";
import { filesTexts } from "./texts.ts";

/** A photo that could not be decoded here, so its metadata could not be taken out: it is not sent. */
export class UnreadablePhotoError extends Error {
  constructor() {
    super(filesTexts.unreadable);
    this.name = "UnreadablePhotoError";
  }
}

const photoTypes = /^image\/(jpeg|png|webp|hei[cf])/i;
const photoNames = /\.(jpe?g|png|webp|hei[cf])$/i;
const jpegQuality = 0.86;

async function decode(file: Blob): Promise<ImageBitmap> {
  try {
    return await createImageBitmap(file, { imageOrientation: "from-image" });
  } catch {
    throw new UnreadablePhotoError();
  }
}

function encode(bitmap: ImageBitmap, width: number, height: number, type: string): Promise<Blob> {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  if (!context) throw new UnreadablePhotoError();
  context.imageSmoothingQuality = "high";
  context.drawImage(bitmap, 0, 0, width, height);
  return new Promise((done, fail) =>
    canvas.toBlob((blob) => (blob ? done(blob) : fail(new UnreadablePhotoError())), type, type === "image/jpeg" ? jpegQuality : undefined),
  );
}

/**
 * The file as it goes to a Vantle card. Other types go as they are. A photo that fits and carries no
 * metadata goes unchanged; one that is too large, is HEIC/HEIF or carries metadata is drawn again
 * (PNG as PNG, everything else as JPEG). A photo that cannot be decoded is refused with
 * `UnreadablePhotoError`, since its location could not be taken out.
 */
export async function shrinkImage(file: Blob, name: string): Promise<{ blob: Blob; name: string }> {
  const heic = isHeic(name, file.type);
  if (!heic && !photoTypes.test(file.type) && !photoNames.test(name)) return { blob: file, name };
  const bitmap = await decode(file);
  try {
    const fitted = fitImageSize(bitmap.width, bitmap.height, maxImageSide);
    const fits = fitted.width === bitmap.width && fitted.height === bitmap.height;
    if (!heic && fits && !hasPhotoMetadata(new Uint8Array(await file.arrayBuffer()))) return { blob: file, name };
    const png = !heic && (file.type === "image/png" || /\.png$/i.test(name));
    const blob = await encode(bitmap, fitted.width, fitted.height, png ? "image/png" : "image/jpeg");
    return { blob, name: shrunkName(name, file.type) };
  } finally {
    bitmap.close();
  }
}
