// The bar at the bottom while cards are picked: move, complete, queue, give, sprint, let go.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { getHub } from "../../core/hub/index.ts";
import type { Board, Person, Task } from "../../core/hub/records.ts";
import { Button } from "../../core/kit/index.ts";
import { useCurrentSpace } from "../../core/spaces/index.ts";
import type { BoardActions } from "../actions.ts";
import { completeTasks, giveTasks, moveTasks, queueTasks } from "./bulk.ts";
import { boardPageLinks } from "./links.ts";
import { MenuButton } from "./Menu.tsx";
import { useBoardSelectionStore } from "./selection.ts";
import { pageTexts } from "./texts.ts";

export function PickedBar({ board, tasks, picked, actions }: { board: Board; tasks: Task[]; picked: string[]; actions: BoardActions }) {
  const chosen = picked.map((id) => tasks.find((t) => t.id === id)).filter((t): t is Task => !!t);
  const space = useCurrentSpace();
  const links = boardPageLinks();
  const [assigning, setAssigning] = useState(false);
  const [who, setWho] = useState<string[]>([]);
  const people = useQuery({
    queryKey: ["boardPeople", board.connection_id, board.id],
    queryFn: () => getHub().boardPeople(String(board.connection_id), board.id),
    enabled: board.provider === "native" && board.assignable,
  });
  const member = space.kind === "team" && space.workspace.role === "member";
  const list: Person[] = people.data ?? [];
  const me = list.find((p) => p.me);
  const clear = () => useBoardSelectionStore.getState().clear();
  const give = async (ids: string[]) => {
    const chosenPeople = list.filter((p) => ids.includes(String(p.id)));
    await giveTasks(
      actions,
      chosen,
      chosenPeople,
      chosenPeople.map((p) => (p.me ? "you" : p.name)),
    );
  };
  return (
    <div
      data-picked-bar=""
      role="toolbar"
      aria-label={pageTexts.picked(chosen.length)}
      className="fixed bottom-5 left-1/2 z-40 flex -translate-x-1/2 flex-wrap items-center gap-1.5 rounded-xl border border-line bg-surface px-3 py-2 shadow-2xl"
    >
      <span className="px-1 text-[13px] font-medium text-fg">{pageTexts.picked(chosen.length)}</span>
      <MenuButton
        label={pageTexts.moveTo}
        button={pageTexts.moveTo}
        entries={board.columns.map((c) => ({ label: c.name, onPick: () => void moveTasks(actions, chosen, c.id, tasks) }))}
      />
      <Button size="sm" variant="ghost" onClick={() => void completeTasks(actions, chosen, board)}>
        {pageTexts.complete}
      </Button>
      {links.addToQueue ? (
        <Button size="sm" variant="ghost" onClick={() => void queueTasks(board, chosen)}>
          {pageTexts.addToQueue}
        </Button>
      ) : null}
      {board.provider === "native" && board.assignable && me ? (
        member ? (
          <Button size="sm" variant="ghost" onClick={() => void give([String(me.id)])}>
            {pageTexts.takeThem}
          </Button>
        ) : (
          <span className="relative">
            <Button size="sm" variant="ghost" onClick={() => setAssigning((a) => !a)} aria-expanded={assigning}>
              {pageTexts.assign}
            </Button>
            {assigning ? (
              <div
                role="dialog"
                aria-label={pageTexts.assign}
                className="absolute bottom-10 left-0 w-56 rounded-lg border border-line bg-surface p-2 shadow-xl"
              >
                {list.map((p) => (
                  <label key={String(p.id)} className="flex items-center gap-2 px-1 py-1 text-[13px] text-fg">
                    <input
                      type="checkbox"
                      checked={who.includes(String(p.id))}
                      onChange={() => setWho((w) => (w.includes(String(p.id)) ? w.filter((x) => x !== String(p.id)) : [...w, String(p.id)]))}
                    />
                    {p.me ? pageTexts.me : p.name}
                  </label>
                ))}
                <Button
                  size="sm"
                  variant="primary"
                  disabled={who.length === 0}
                  onClick={async () => {
                    setAssigning(false);
                    await give(who);
                    setWho([]);
                  }}
                >
                  {pageTexts.give}
                </Button>
              </div>
            ) : null}
          </span>
        )
      ) : null}
      {links.startSprint ? (
        <Button
          size="sm"
          variant="ghost"
          title={pageTexts.sprintTitle}
          onClick={() => {
            void links.startSprint!(board, chosen);
            clear();
          }}
        >
          {pageTexts.sprint}
        </Button>
      ) : null}
      <Button size="sm" variant="ghost" title={pageTexts.letThemGoTitle} onClick={clear}>
        {pageTexts.letThemGo}
      </Button>
    </div>
  );
}
