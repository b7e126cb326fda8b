// The entry's two chip pickers: the default board, and the people a new task is assigned to.
import { useQuery } from "@tanstack/react-query";
import { AtSign, UserPlus, X } from "lucide-react";
import { useRef, useState } from "react";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { getHub } from "../../core/hub/index.ts";
import type { Board, Person } from "../../core/hub/records.ts";
import { Chip, useDismiss } from "../../core/kit/index.ts";
import { boardKeyOf } from "../../core/model/boards/keys.ts";
import { entryTexts as T } from "./texts.ts";

function usePopover() {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  useDismiss(open, () => setOpen(false), [root]);
  return { open, setOpen, root };
}

export function BoardPicker({ boards, board, onPick }: { boards: readonly Board[]; board: Board; onPick: (board: Board) => void }) {
  const { open, setOpen, root } = usePopover();
  return (
    <div ref={root} className="relative">
      <Chip title={T.defaultBoardTitle} onClick={() => setOpen(!open)} aria-haspopup="listbox" aria-expanded={open}>
        <AtSign size={12} aria-hidden />
        {board.name}
      </Chip>
      {open && (
        <ul
          role="listbox"
          aria-label={T.boards}
          className="absolute left-0 top-full z-30 mt-1 max-h-64 w-[232px] overflow-auto rounded-[10px] border border-line bg-raised py-1 shadow-lg"
        >
          {boards.map((b) => (
            <li key={boardKeyOf(b)} role="option" aria-selected={boardKeyOf(b) === boardKeyOf(board)}>
              <button
                type="button"
                onClick={() => {
                  onPick(b);
                  setOpen(false);
                }}
                className="w-full truncate px-3 py-1.5 text-left text-[12.5px] text-fg-2 hover:bg-track hover:text-fg"
              >
                {b.name}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function PeoplePicker({ board, picked, onChange }: { board: Board; picked: Person[]; onChange: (people: Person[]) => void }) {
  const { open, setOpen, root } = usePopover();
  const people = useQuery({
    queryKey: queryKeys.boardPeople(board.connection_id, board.id),
    queryFn: () => getHub().boardPeople(String(board.connection_id), board.id),
    enabled: open,
    staleTime: 10 * 60_000,
    retry: false,
  });
  const pickedIds = new Set(picked.map((p) => String(p.id)));
  return (
    <div ref={root} className="relative flex items-center gap-1.5">
      {picked.map((person) => (
        <span key={person.id} className="inline-flex h-7 items-center gap-1 rounded-full bg-raised pl-2.5 pr-1 text-[12.5px] text-fg-2">
          {person.name}
          <button
            type="button"
            aria-label={T.unassign(person.name)}
            title={T.unassign(person.name)}
            onClick={() => onChange(picked.filter((p) => p.id !== person.id))}
            className="grid h-5 w-5 place-items-center rounded-full text-fg-3 hover:bg-track hover:text-fg"
          >
            <X size={11} aria-hidden />
          </button>
        </span>
      ))}
      <Chip title={T.assignTitle} onClick={() => setOpen(!open)} aria-expanded={open}>
        <UserPlus size={12} aria-hidden />
        {picked.length > 0 ? T.add : T.assign}
      </Chip>
      {open && (
        <div className="absolute left-0 top-full z-30 mt-1 w-[232px] rounded-[10px] border border-line bg-raised py-1 shadow-lg">
          {people.isPending ? (
            <p className="px-3 py-1.5 text-[12.5px] text-fg-3">{T.looking}</p>
          ) : people.isError ? (
            <p className="px-3 py-1.5 text-[12.5px] text-danger">{T.peopleFailed}</p>
          ) : (people.data ?? []).length === 0 ? (
            <p className="px-3 py-1.5 text-[12.5px] text-fg-3">{T.nobody}</p>
          ) : (
            (people.data ?? []).map((person) => (
              <button
                key={person.id}
                type="button"
                disabled={pickedIds.has(String(person.id))}
                onClick={() => {
                  onChange([...picked, person]);
                  setOpen(false);
                }}
                className="block w-full truncate px-3 py-1.5 text-left text-[12.5px] text-fg-2 hover:bg-track hover:text-fg disabled:opacity-40"
              >
                {person.me ? T.you(person.name) : person.name}
              </button>
            ))
          )}
        </div>
      )}
    </div>
  );
}
