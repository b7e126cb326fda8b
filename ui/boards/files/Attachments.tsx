// A task's files in the tray: added by pasting anywhere in the window, dropping on the window or
// browsing; photos of Vantle cards shrunk first; shown as a grid of photos and rows of files.
import { FileAudio, FileText, FileVideo, Film, Image as ImageIcon, Paperclip, Trash2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { openExternal } from "../../core/bridge/index.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Attachment, Board, Task } from "../../core/hub/records.ts";
import { getHub } from "../../core/hub/session.ts";
import { Button, Spinner } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { showToast } from "../../core/toast/store.ts";
import { providerName } from "../model/index.ts";
import { attachmentKind, attachmentProblem, formatBytes, screenshotName, type AttachmentKind } from "./model/files.ts";
import { PhotoViewer } from "./PhotoViewer.tsx";
import { shrinkImage } from "./shrink.ts";
import { markTaskStale } from "./stale.ts";
import { filesTexts } from "./texts.ts";

const kindIcons: Record<AttachmentKind, typeof FileText> = { image: ImageIcon, pdf: FileText, video: FileVideo, audio: FileAudio, document: Paperclip };
void Film;

const seeTitle = (photo: Attachment) =>
  photo.uploader
    ? filesTexts.seeBy(photo.title, photo.uploader.name)
    : photo.source
      ? filesTexts.seeFrom(photo.title, photo.source)
      : filesTexts.see(photo.title);

const draggingFiles = (e: DragEvent) => !!e.dataTransfer && [...e.dataTransfer.types].includes("Files");

/** The provider's name as the texts say it: "the provider" for one without a name. */
const providerLabel = (board: Board) => (board.provider ? providerName(board.provider) : "") || filesTexts.theProvider;

/** Sends files one at a time, each with its own line while it runs and its own toast after. */
function useAdder(board: Board, task: Task) {
  const [running, setRunning] = useState<string | null>(null);
  const queue = useRef<File[]>([]);
  const busy = useRef(false);
  const native = board.provider === "native";

  const sendOne = async (file: File) => {
    let name = screenshotName(file.name, new Date());
    setRunning(name);
    try {
      let blob: Blob = file;
      if (native) {
        const shrunk = await shrinkImage(file, name);
        blob = shrunk.blob;
        name = shrunk.name;
        setRunning(name);
        const problem = attachmentProblem(name, blob.size);
        if (problem) throw new Error(problem);
      }
      await getHub().attachToTask(String(task.connection_id), task.board_id, task.id, blob, name);
      showToast("success", native ? filesTexts.addedToCard(name) : filesTexts.addedToTask(name, providerLabel(board)));
      void markTaskStale(task);
    } catch (error) {
      showToast("error", filesTexts.notAdded(name, errorText(error)));
    }
  };

  const add = (files: readonly File[]) => {
    queue.current.push(...files);
    if (busy.current) return;
    busy.current = true;
    void (async () => {
      while (queue.current.length > 0) await sendOne(queue.current.shift()!);
      busy.current = false;
      setRunning(null);
    })();
  };
  return { add, running };
}

export function Attachments({ board, task }: { board: Board; task: Task }) {
  const files = task.attachments ?? [];
  const canAttach = !!task.can_attach;
  const native = board.provider === "native";
  const provider = providerLabel(board);
  const { add, running } = useAdder(board, task);
  const [dragging, setDragging] = useState(false);
  const [viewing, setViewing] = useState<number | null>(null);
  const browse = useRef<HTMLInputElement>(null);
  const ask = useUiStore((s) => s.ask);

  useEffect(() => {
    if (!canAttach) return;
    let depth = 0;
    const onPaste = (e: ClipboardEvent) => {
      const pasted = [...(e.clipboardData?.files ?? [])];
      if (pasted.length === 0) return;
      e.preventDefault();
      add(pasted);
    };
    const onEnter = (e: DragEvent) => {
      if (!draggingFiles(e)) return;
      depth += 1;
      setDragging(true);
    };
    const onOver = (e: DragEvent) => {
      if (draggingFiles(e)) e.preventDefault();
    };
    const onLeave = (e: DragEvent) => {
      if (!draggingFiles(e)) return;
      depth = Math.max(0, depth - 1);
      if (depth === 0) setDragging(false);
    };
    const onDrop = (e: DragEvent) => {
      if (!draggingFiles(e)) return;
      e.preventDefault();
      depth = 0;
      setDragging(false);
      add([...(e.dataTransfer?.files ?? [])]);
    };
    window.addEventListener("paste", onPaste);
    window.addEventListener("dragenter", onEnter);
    window.addEventListener("dragover", onOver);
    window.addEventListener("dragleave", onLeave);
    window.addEventListener("drop", onDrop);
    return () => {
      window.removeEventListener("paste", onPaste);
      window.removeEventListener("dragenter", onEnter);
      window.removeEventListener("dragover", onOver);
      window.removeEventListener("dragleave", onLeave);
      window.removeEventListener("drop", onDrop);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [canAttach, task.id]);

  if (!canAttach && files.length === 0) return null;

  const remove = (file: Attachment) =>
    ask({
      title: filesTexts.deleteTitle(file.title),
      body: filesTexts.deleteBody,
      confirmLabel: filesTexts.deleteFile,
      danger: true,
      onConfirm: async () => {
        try {
          await getHub().deleteAttachment(String(task.connection_id), task.board_id, task.id, file.id);
          setViewing(null);
          void markTaskStale(task);
        } catch (error) {
          showToast("error", filesTexts.notDeleted(file.title, errorText(error)));
        }
      },
    });

  const photos = native ? files.filter((f) => !!f.thumbnail) : [];
  const rows = native ? files.filter((f) => !f.thumbnail) : files;
  const open = (file: Attachment) => file.url && void openExternal(file.url).catch(() => undefined);

  return (
    <section aria-label={filesTexts.files} className="flex flex-col gap-2">
      <h3 className="text-[12px] font-medium uppercase tracking-wide text-fg-3">{filesTexts.files}</h3>
      {photos.length > 0 ? (
        <ul className="grid grid-cols-3 gap-2">
          {photos.map((photo, i) => (
            <li key={photo.id} className="group relative">
              <button
                type="button"
                className="block aspect-[4/3] w-full overflow-hidden rounded-md bg-raised"
                title={seeTitle(photo)}
                aria-label={seeTitle(photo)}
                onClick={() => setViewing(i)}
              >
                <img src={photo.thumbnail!} alt="" loading="lazy" className="h-full w-full object-cover" />
              </button>
              {photo.can_delete ? (
                <button
                  type="button"
                  aria-label={filesTexts.deleteNamed(photo.title)}
                  title={filesTexts.deleteFile}
                  className="absolute right-1 top-1 hidden rounded bg-black/60 p-1 text-white group-hover:block group-focus-within:block"
                  onClick={() => remove(photo)}
                >
                  <Trash2 size={12} aria-hidden />
                </button>
              ) : null}
            </li>
          ))}
        </ul>
      ) : null}
      {rows.length > 0 ? (
        <ul className="flex flex-col">
          {rows.map((file) => {
            const Icon = kindIcons[attachmentKind(file)];
            return (
              <li key={file.id} className="group flex items-center gap-2 rounded-md px-1 py-1 hover:bg-raised">
                <button
                  type="button"
                  className="flex min-w-0 flex-1 items-center gap-2 text-left"
                  title={native ? undefined : filesTexts.openIn(provider)}
                  onClick={() => open(file)}
                  disabled={!file.url}
                >
                  {file.thumbnail ? (
                    <img src={file.thumbnail} alt="" className="h-7 w-7 shrink-0 rounded object-cover" />
                  ) : (
                    <Icon size={16} aria-hidden className="shrink-0 text-fg-3" />
                  )}
                  <span className="min-w-0 flex-1 truncate text-[13px] text-fg">{file.title}</span>
                  <span className="shrink-0 text-[11.5px] text-fg-3">{formatBytes(file.size)}</span>
                </button>
                {file.can_delete ? (
                  <button
                    type="button"
                    aria-label={filesTexts.deleteNamed(file.title)}
                    title={filesTexts.deleteFile}
                    className="rounded p-1 text-fg-3 opacity-0 hover:text-danger focus:opacity-100 group-hover:opacity-100"
                    onClick={() => remove(file)}
                  >
                    <Trash2 size={13} aria-hidden />
                  </button>
                ) : null}
              </li>
            );
          })}
        </ul>
      ) : null}
      {running ? (
        <p className="flex items-center gap-2 text-[12.5px] text-fg-2" role="status">
          <Spinner size={12} /> {filesTexts.adding(running)}
        </p>
      ) : null}
      {canAttach ? (
        <div className="flex items-center gap-3 rounded-md border border-dashed border-line-strong px-3 py-2.5">
          <p className="flex-1 text-[12px] text-fg-3">{native ? filesTexts.zoneNative : filesTexts.zoneProvider(provider)}</p>
          <Button size="sm" variant="secondary" onClick={() => browse.current?.click()}>
            {filesTexts.browse}
          </Button>
          <input
            ref={browse}
            type="file"
            multiple
            hidden
            aria-label={filesTexts.browse}
            onChange={(e) => {
              const picked = [...(e.target.files ?? [])];
              e.target.value = "";
              if (picked.length > 0) add(picked);
            }}
          />
        </div>
      ) : null}
      {dragging ? (
        <div className="pointer-events-none fixed inset-0 z-[85] flex items-center justify-center bg-focus/10 p-6">
          <div className="rounded-2xl border-2 border-dashed border-focus bg-surface/90 px-8 py-6 text-[15px] font-medium text-fg shadow-xl">
            {native ? filesTexts.dropToCard : filesTexts.dropToTask(provider)}
          </div>
        </div>
      ) : null}
      {viewing !== null && photos.length > 0 ? (
        <PhotoViewer photos={photos} index={Math.min(viewing, photos.length - 1)} onIndex={setViewing} onClose={() => setViewing(null)} onDelete={remove} />
      ) : null}
    </section>
  );
}
