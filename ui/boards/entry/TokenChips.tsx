// The entry's chips: one for each phrase read from the text, which can be put back (it then reads as
// part of the title); crossed out where the board cannot keep it.
import { CalendarClock, Clock, Columns3, Flag, Hash, LayoutGrid, Timer, X } from "lucide-react";
import { classNames } from "../../core/kit/index.ts";
import type { ParsedToken, TokenKind } from "./model/parse.ts";
import { entryTexts as T, tokenTitles } from "./texts.ts";

const tokenIcons: Record<TokenKind, typeof Clock> = {
  start: CalendarClock,
  due: Flag,
  duration: Clock,
  label: Hash,
  board: LayoutGrid,
  column: Columns3,
  mode: Timer,
};

export function TokenChips({
  tokens,
  unsupported,
  excluded,
  onExclude,
}: {
  tokens: readonly ParsedToken[];
  unsupported: ReadonlySet<string>;
  excluded: readonly TokenKind[];
  onExclude: (excluded: TokenKind[]) => void;
}) {
  return (
    <>
      {tokens.map((t) => {
        const Icon = tokenIcons[t.kind];
        const muted = unsupported.has(t.kind);
        return (
          <span
            key={`${t.kind}${t.start}`}
            data-token={t.kind}
            title={muted ? T.cannotStore : tokenTitles[t.kind]}
            className={classNames(
              "inline-flex h-7 items-center gap-1.5 rounded-full bg-raised pl-2.5 pr-1 text-[12.5px]",
              muted ? "text-fg-3 line-through" : "text-fg-2",
            )}
          >
            <Icon size={12} aria-hidden />
            {t.label}
            <button
              type="button"
              aria-label={T.remove(t.label)}
              title={T.putBack}
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => {
                if (!excluded.includes(t.kind)) onExclude([...excluded, t.kind]);
              }}
              className="grid h-5 w-5 place-items-center rounded-full text-fg-3 hover:bg-track hover:text-fg"
            >
              <X size={11} aria-hidden />
            </button>
          </span>
        );
      })}
    </>
  );
}
