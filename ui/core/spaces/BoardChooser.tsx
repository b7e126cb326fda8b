// "Choose boards": which boards of a connection show in the board picker and the Doing list.
import { Users } from "lucide-react";
import { useMemo, useState } from "react";
import { containerWord, providerColor } from "../cache/records.ts";
import { useAllBoards, useConnections } from "../cache/hooks.ts";
import { errorText } from "../hub/errorText.ts";
import type { Board } from "../hub/records.ts";
import { Button, ColorDot, Dialog, Switch, TextInput, classNames } from "../kit/index.ts";
import { useUiStore } from "../stores/uiStore.ts";
import { boardCount, hideBoard, setBoardsShown } from "./boards.ts";

export const boardChooserTexts = {
  title: "Choose boards",
  description: "Hidden boards stay out of the board picker and your Doing list. Time already logged on them, and anything in the Ledger, is untouched.",
  search: (word: string) => `Search ${word}s`,
  count: (shown: number, total: number) => `${shown} of ${total} shown`,
  noMatch: (word: string) => `No ${word}s match.`,
  connectionError: "Boards unavailable while this connection has an error.",
  none: (word: string) => `No ${word}s on this connection.`,
  show: (name: string) => `Show ${name}`,
  showAll: "Show all",
  hideAllExcept: (n: number) => `Hide all except ${n === 1 ? "this one" : `these ${n}`}`,
  hideAllExceptSearch: "Hide all except the search results",
  hideAllTitle: (word: string) => `Search first: this keeps the ${word}s the search finds and hides the rest`,
  done: "Done",
} as const;

const t = boardChooserTexts;

export function BoardChooser() {
  const connectionId = useUiStore((s) => s.boardChooser);
  const close = () => useUiStore.getState().chooseBoards(null);
  return (
    <Dialog open={connectionId !== null} onClose={close} title={t.title} description={t.description} width={520}>
      {connectionId !== null && <ChooserBody connectionId={String(connectionId)} onDone={close} />}
    </Dialog>
  );
}

function ChooserBody({ connectionId, onDone }: { connectionId: string; onDone: () => void }) {
  const connections = useConnections().data ?? [];
  const all = useAllBoards();
  const [search, setSearch] = useState("");
  const [busy, setBusy] = useState(false);
  const taskConnections = connections.filter((c) => c.kinds.includes("tasks"));
  const connection = connections.find((c) => String(c.id) === connectionId);
  const word = containerWord(connection?.provider ?? "");
  const boards = useMemo(() => (all.data ?? []).filter((b) => String(b.connection_id) === connectionId), [all.data, connectionId]);
  const query = search.trim().toLowerCase();
  const listed = query ? boards.filter((b) => b.name.toLowerCase().includes(query)) : boards;
  const count = boardCount(all.data, connectionId);
  const hiddenOnes = boards.filter((b) => b.hidden);
  const narrowing = query !== "" && listed.length > 0 && listed.length < boards.length;

  const bulk = async (show: Board[], hide: Board[]) => {
    setBusy(true);
    await setBoardsShown(connectionId, show, hide);
    setBusy(false);
  };

  return (
    <div className="flex flex-col gap-3">
      {taskConnections.length > 1 && (
        <div className="flex flex-wrap gap-1.5">
          {taskConnections.map((c) => (
            <button
              key={c.id}
              type="button"
              onClick={() => {
                useUiStore.getState().chooseBoards(c.id);
                setSearch("");
              }}
              className={classNames(
                "inline-flex items-center gap-1.5 rounded-full px-2.5 py-1 text-[12px]",
                String(c.id) === connectionId ? "bg-raised text-fg" : "text-fg-3 hover:text-fg",
              )}
            >
              <ColorDot color={providerColor(c.provider)} />
              {c.name}
            </button>
          ))}
        </div>
      )}
      <div className="flex items-center gap-3">
        <TextInput autoFocus value={search} placeholder={t.search(word)} onChange={(e) => setSearch(e.target.value)} />
        {count && <span className="shrink-0 text-[12px] text-fg-3">{t.count(count.shown, count.total)}</span>}
      </div>
      <div className="scroll max-h-[320px] rounded-xl border border-line">
        {all.isPending ? (
          Array.from({ length: 4 }, (_, i) => <div key={i} className="skeleton m-2 h-7 rounded-lg" />)
        ) : all.isError ? (
          <p role="alert" className="p-3 text-[12.5px] text-danger">
            {errorText(all.error)}
          </p>
        ) : listed.length === 0 ? (
          <p className="p-3 text-[12.5px] text-fg-3">{query ? t.noMatch(word) : connection?.status === "error" ? t.connectionError : t.none(word)}</p>
        ) : (
          listed.map((board) => (
            <div key={board.id} className="flex items-center gap-3 border-t border-line px-3 py-2 first:border-t-0">
              <span className={classNames("min-w-0 flex-1 truncate text-[13px]", board.hidden ? "text-fg-3" : "text-fg")}>{board.name}</span>
              {board.shared && !board.shared.mine && (
                <span className="inline-flex items-center gap-1 text-[11.5px] text-fg-3">
                  <Users size={12} aria-hidden />
                  {board.shared.space_owned ? board.shared.workspace_name : board.shared.owner_name}
                </span>
              )}
              <Switch checked={!board.hidden} label={t.show(board.name)} onChange={(on) => !busy && void hideBoard(board, !on)} />
            </div>
          ))
        )}
      </div>
      <div className="flex items-center gap-2">
        <Button size="sm" disabled={busy || hiddenOnes.length === 0} onClick={() => void bulk(hiddenOnes, [])}>
          {t.showAll}
        </Button>
        <Button
          size="sm"
          variant="ghost"
          disabled={busy || !narrowing}
          title={narrowing ? undefined : t.hideAllTitle(word)}
          onClick={() =>
            void bulk(
              listed.filter((b) => b.hidden),
              boards.filter((b) => !b.hidden && !listed.includes(b)),
            )
          }
        >
          {narrowing ? t.hideAllExcept(listed.length) : t.hideAllExceptSearch}
        </Button>
        <Button variant="primary" size="sm" className="ml-auto" onClick={onDone}>
          {t.done}
        </Button>
      </div>
    </div>
  );
}
