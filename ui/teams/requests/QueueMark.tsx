// The chip on a card that a request names: "You" or the recipient's first name, filled while current.
import { firstName, markTitle, type RequestMark } from "./model.ts";
import { useRequestMarkStore } from "./stores.ts";
import { requestTexts } from "./texts.ts";

export function QueueMark({ boardId, taskId }: { boardId: string; taskId: string }) {
  const mark: RequestMark | undefined = useRequestMarkStore((s) => s.marks[`${boardId}:${taskId}`]);
  if (!mark) return null;
  const style = mark.current
    ? { background: mark.colour, color: "#0E0E12" }
    : { background: `color-mix(in srgb, ${mark.colour} 18%, transparent)`, color: "var(--vt-text-2)" };
  return (
    <span
      className="inline-flex h-5 items-center rounded-full px-1.5 text-[11px] font-medium"
      style={style}
      title={markTitle(mark)}
      data-testid="queue-mark"
      data-current={mark.current ? "true" : "false"}
    >
      {mark.mine ? requestTexts.you : firstName(mark.name)}
    </span>
  );
}
