// A task's photos over the whole window: one at a time with its title, who added it, when and how
// large; stepped with the arrow keys or buttons; Escape or a click beside the photo closes it.
import { ChevronLeft, ChevronRight, ExternalLink, Trash2, X } from "lucide-react";
import { useEffect, useState } from "react";
import { createPortal } from "react-dom";
import { openExternal } from "../../core/bridge/index.ts";
import type { Attachment } from "../../core/hub/records.ts";
import { Spinner } from "../../core/kit/index.ts";
import { formatBytes } from "./model/files.ts";
import { filesTexts } from "./texts.ts";

const when = (iso: string | null) => {
  if (!iso) return null;
  const d = new Date(iso);
  return Number.isNaN(d.getTime())
    ? null
    : d.toLocaleString(undefined, { day: "numeric", month: "short", year: "numeric", hour: "2-digit", minute: "2-digit" });
};

/** The line under a photo's title: who added it (or where it comes from), when, and its size. */
export function photoLine(photo: Pick<Attachment, "uploader" | "source" | "created_at" | "size">): string {
  return [photo.uploader?.name ?? photo.source ?? null, when(photo.created_at), formatBytes(photo.size) || null].filter(Boolean).join(" · ");
}

export function PhotoViewer({
  photos,
  index,
  onIndex,
  onClose,
  onDelete,
}: {
  photos: Attachment[];
  index: number;
  onIndex: (index: number) => void;
  onClose: () => void;
  onDelete?: (photo: Attachment) => void;
}) {
  const photo = photos[Math.min(index, photos.length - 1)];
  const [loaded, setLoaded] = useState<string | null>(null);
  const step = (by: number) => {
    const next = index + by;
    if (next >= 0 && next < photos.length) onIndex(next);
  };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.stopPropagation();
        e.preventDefault();
        onClose();
      } else if (e.key === "ArrowLeft") {
        e.preventDefault();
        step(-1);
      } else if (e.key === "ArrowRight") {
        e.preventDefault();
        step(1);
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  });

  if (!photo) return null;
  const src = photo.url ?? photo.thumbnail ?? "";
  const button = "flex items-center gap-1.5 rounded-md px-2.5 py-1.5 text-[12.5px] text-white/85 hover:bg-white/10 hover:text-white";
  return createPortal(
    <div
      role="dialog"
      aria-modal="true"
      aria-label={photo.title || filesTexts.photo}
      className="fixed inset-0 z-[90] flex flex-col bg-black/90 text-white"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget || (e.target as HTMLElement).dataset.beside !== undefined) onClose();
      }}
    >
      <header className="flex items-center gap-3 px-5 py-3">
        <div className="min-w-0 flex-1">
          <p className="truncate text-[14px] font-medium">
            {photo.title}
            {photos.length > 1 ? <span className="ml-2 text-white/60">{filesTexts.of(index + 1, photos.length)}</span> : null}
          </p>
          <p className="truncate text-[12px] text-white/60">{photoLine(photo)}</p>
        </div>
        {photo.url ? (
          <button type="button" className={button} onClick={() => void openExternal(photo.url!).catch(() => undefined)}>
            <ExternalLink size={14} aria-hidden /> {filesTexts.openInBrowser}
          </button>
        ) : null}
        {onDelete && photo.can_delete ? (
          <button type="button" className={button} onClick={() => onDelete(photo)}>
            <Trash2 size={14} aria-hidden /> {filesTexts.delete}
          </button>
        ) : null}
        <button type="button" className={button} aria-label={filesTexts.close} title={filesTexts.close} onClick={onClose}>
          <X size={16} aria-hidden />
        </button>
      </header>
      <div className="relative flex min-h-0 flex-1 items-center justify-center px-16 pb-8" data-beside="">
        {loaded !== src ? <Spinner className="absolute" size={22} /> : null}
        <img
          key={src}
          src={src}
          alt={photo.title}
          onLoad={() => setLoaded(src)}
          onError={() => setLoaded(src)}
          className="max-h-full max-w-full object-contain"
          style={{ opacity: loaded === src ? 1 : 0 }}
        />
        {photos.length > 1 ? (
          <>
            <button
              type="button"
              aria-label={filesTexts.previous}
              title={filesTexts.previous}
              disabled={index === 0}
              className="absolute left-4 rounded-full bg-white/10 p-2 hover:bg-white/20 disabled:opacity-30"
              onClick={() => step(-1)}
            >
              <ChevronLeft size={20} aria-hidden />
            </button>
            <button
              type="button"
              aria-label={filesTexts.next}
              title={filesTexts.next}
              disabled={index === photos.length - 1}
              className="absolute right-4 rounded-full bg-white/10 p-2 hover:bg-white/20 disabled:opacity-30"
              onClick={() => step(1)}
            >
              <ChevronRight size={20} aria-hidden />
            </button>
          </>
        ) : null}
      </div>
    </div>,
    document.body,
  );
}
