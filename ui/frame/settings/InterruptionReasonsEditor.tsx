// The interruption reasons: drag to reorder (after 4 points of movement), remove, add up to 12.
import { closestCenter, DndContext, KeyboardSensor, PointerSensor, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { SortableContext, sortableKeyboardCoordinates, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { GripVertical, X } from "lucide-react";
import { useState } from "react";
import { Button, IconButton, TextInput } from "../../core/kit/index.ts";
import { movedReason, reasonLimits, withReason } from "./model/rules.ts";
import { settingsTexts as T } from "./texts.ts";

/** Drags start only after this much movement, so a click on a row stays a click. */
export const reasonDragDistance = 4;

function ReasonRow({ reason, onRemove }: { reason: string; onRemove: () => void }) {
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id: reason });
  return (
    <li
      ref={setNodeRef}
      style={{ transform: CSS.Transform.toString(transform), transition }}
      className={`flex items-center gap-2 rounded-[10px] border border-line bg-surface px-2 py-1.5 ${isDragging ? "z-10 shadow-lg" : ""}`}
    >
      <button type="button" aria-label={T.dragReason(reason)} className="cursor-grab text-fg-3 hover:text-fg-2" {...attributes} {...listeners}>
        <GripVertical size={14} />
      </button>
      <span className="min-w-0 flex-1 truncate text-[13px] text-fg">{reason}</span>
      <IconButton label={T.removeReason(reason)} onClick={onRemove}>
        <X size={14} />
      </IconButton>
    </li>
  );
}

export function InterruptionReasonsEditor({ reasons, change }: { reasons: string[]; change: (reasons: string[]) => void }) {
  const [typed, setTyped] = useState("");
  const full = reasons.length >= reasonLimits.count;
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: reasonDragDistance } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    change(movedReason(reasons, reasons.indexOf(String(active.id)), reasons.indexOf(String(over.id))));
  };

  const add = () => {
    const next = withReason(reasons, typed);
    if (!next) return;
    change(next);
    setTyped("");
  };

  return (
    <div className="flex flex-col gap-2">
      <p className="text-[12px] text-fg-3">{T.reasonsHint}</p>
      <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
        <SortableContext items={reasons} strategy={verticalListSortingStrategy}>
          <ul className="flex flex-col gap-1.5">
            {reasons.map((reason) => (
              <ReasonRow key={reason} reason={reason} onRemove={() => change(reasons.filter((r) => r !== reason))} />
            ))}
          </ul>
        </SortableContext>
      </DndContext>
      <form
        className="flex items-center gap-2"
        onSubmit={(e) => {
          e.preventDefault();
          add();
        }}
      >
        <TextInput
          aria-label={T.addReason}
          placeholder={full ? T.reasonsFull : T.addReason}
          disabled={full}
          maxLength={reasonLimits.length}
          value={typed}
          onChange={(e) => setTyped(e.target.value)}
        />
        <Button type="submit" disabled={full || typed.trim() === ""}>
          {T.add}
        </Button>
      </form>
    </div>
  );
}
