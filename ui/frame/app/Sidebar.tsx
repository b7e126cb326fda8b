// The main window's left column: space switcher, navigation, timer pill and the user row.
import { motion } from "framer-motion";
import { Fragment, type CSSProperties } from "react";
import { classNames, springSnappy } from "../../core/kit/index.ts";
import { SpaceSwitcher } from "../spaces/SpaceSwitcher.tsx";
import { useCurrentSpace, useShowTeamNav } from "../../core/spaces/hooks.ts";
import { workspaceColor } from "../../core/spaces/model.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { liveStatusTexts, liveStatusWord, useLiveStatusStore } from "../../core/stores/liveStatusStore.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { formatCombo, useShortcut } from "../../core/shortcuts/index.ts";
import { useRequestsWaiting, visibleRoutes } from "../../core/app/navRoutes.ts";
import { AppMounts } from "../../core/app/screens.tsx";
import { TimerPill } from "./TimerPill.tsx";
import { useActiveSessionQuery, useMe } from "./queries.ts";
import { UpdateBanner } from "./banners.tsx";
import { layoutTexts } from "./texts.ts";

export function useSpaceTint(): string | null {
  const space = useCurrentSpace();
  return space.kind === "team" ? workspaceColor(space.workspace) : null;
}

function LiveDot() {
  const status = useLiveStatusStore();
  const word = liveStatusWord(status);
  const text = liveStatusTexts[word];
  const style: CSSProperties =
    word === "live"
      ? { background: "var(--vt-flow)" }
      : word === "unproven"
        ? { boxShadow: "inset 0 0 0 1.5px var(--vt-flow)" }
        : word === "silent"
          ? { background: "var(--vt-amber)" }
          : { boxShadow: "inset 0 0 0 1.5px var(--vt-text-3)" };
  return (
    <span
      role="img"
      title={text}
      aria-label={text}
      className="absolute -right-0.5 -bottom-0.5 h-2.5 w-2.5 rounded-full border-2 border-[var(--vt-surface)] bg-[var(--vt-surface)]"
      style={style}
    />
  );
}

export function UserRow() {
  const stored = useAuthStore((s) => s.user);
  const user = useMe().data ?? stored;
  const name = typeof user?.name === "string" ? user.name : "";
  const email = typeof user?.email === "string" ? user.email : "";
  return (
    <div className="flex items-center gap-2.5 px-2 py-1.5">
      <span className="relative inline-flex h-7 w-7 shrink-0 items-center justify-center rounded-full bg-raised text-[12px] font-semibold text-fg">
        {name.trim() ? name.trim()[0].toUpperCase() : "·"}
        <LiveDot />
      </span>
      <span className="flex min-w-0 flex-col">
        <span className="truncate text-[12.5px] font-medium text-fg">{name}</span>
        <span className="truncate text-[11px] text-fg-3">{email}</span>
      </span>
    </div>
  );
}

/** The words of the Focus entry's dot while task requests wait for an answer; null while none do. */
function useWaitingText(): string | null {
  const waiting = useRequestsWaiting();
  return waiting > 0 ? layoutTexts.requestsWaiting(waiting) : null;
}

/**
 * A dot on a navigation entry, titled with what it says. Screen readers hear the same words as the
 * entry's description (set on the entry), so the entry's name stays its label alone.
 */
function NavDot({ title, className }: { title: string | null; className: string }) {
  return <span aria-hidden title={title ?? undefined} data-nav-dot="" className={classNames("rounded-full bg-focus", className)} />;
}

export function Sidebar() {
  const route = useUiStore((s) => s.route);
  const go = useUiStore((s) => s.go);
  const showTeam = useShowTeamNav();
  const waiting = useWaitingText();
  const tint = useSpaceTint();
  const column: CSSProperties = tint
    ? {
        background: `color-mix(in srgb, ${tint} 7%, var(--vt-surface))`,
        boxShadow: `inset 3px 0 0 ${tint}`,
        ["--vt-card" as string]: `color-mix(in srgb, ${tint} 12%, var(--vt-raised))`,
        ["--vt-card-line" as string]: `color-mix(in srgb, ${tint} 35%, var(--vt-border))`,
      }
    : {};
  const shown = route === "connections" ? "settings" : route;
  return (
    <aside className="flex h-full w-[212px] shrink-0 flex-col border-r border-line bg-surface" style={column}>
      <div data-vantle-drag-region className="h-[52px] shrink-0" />
      <div className="px-2.5">
        <SpaceSwitcher />
      </div>
      <nav aria-label="Main" className="mt-3 flex flex-col gap-0.5 px-2.5">
        {visibleRoutes(showTeam).map(({ route: r, label, icon: Icon }) => {
          const current = shown === r;
          const dot = r === "focus" ? waiting : null;
          return (
            <Fragment key={r}>
              <button
                type="button"
                aria-current={current ? "page" : undefined}
                aria-description={dot ?? undefined}
                onClick={() => go(r)}
                className={classNames(
                  "group relative flex h-8 items-center gap-2.5 rounded-lg px-2.5 text-[13px] transition-colors",
                  current ? "text-fg" : "text-fg-2 hover:text-fg",
                )}
              >
                {current && (
                  <motion.span
                    layoutId="nav-pill"
                    transition={springSnappy}
                    className="absolute inset-0 rounded-lg"
                    style={{ background: tint ? `color-mix(in srgb, ${tint} 18%, transparent)` : "var(--vt-raised)" }}
                  />
                )}
                <Icon size={15} aria-hidden className="relative" style={current && tint ? { color: tint } : undefined} />
                <span className="relative">{label}</span>
                {dot && <NavDot title={dot} className="relative h-1.5 w-1.5" />}
                <GoHint route={r} />
              </button>
              {r === "team" && <AppMounts when="underTeam" />}
            </Fragment>
          );
        })}
      </nav>
      <div className="mt-auto flex flex-col gap-2 p-2.5">
        <AppMounts when="sidebar" />
        <TimerPill />
        <UpdateBanner />
        <UserRow />
      </div>
    </aside>
  );
}

export function BottomNav() {
  const route = useUiStore((s) => s.route);
  const go = useUiStore((s) => s.go);
  const showTeam = useShowTeamNav();
  const tint = useSpaceTint();
  const shown = route === "connections" ? "settings" : route;
  const running = useActiveSessionQuery().data != null;
  const waiting = useWaitingText();
  return (
    <nav
      aria-label="Main"
      className="flex shrink-0 items-stretch justify-around border-t border-line bg-surface px-2 pb-2"
      style={tint ? { background: `color-mix(in srgb, ${tint} 8%, var(--vt-surface))`, boxShadow: `inset 0 -3px 0 ${tint}` } : undefined}
    >
      {visibleRoutes(showTeam).map(({ route: r, label, icon: Icon }) => {
        // Focus is dotted while requests wait, or while a timer runs out of sight.
        const dotted = r === "focus" && (waiting !== null || (running && shown !== "focus"));
        return (
          <button
            key={r}
            type="button"
            aria-current={shown === r ? "page" : undefined}
            aria-description={r === "focus" ? (waiting ?? undefined) : undefined}
            onClick={() => go(r)}
            className={classNames("flex h-14 flex-1 flex-col items-center justify-center gap-1 text-[11px]", shown === r ? "text-fg" : "text-fg-3")}
          >
            <span className="relative">
              <Icon size={20} aria-hidden />
              {dotted && <NavDot title={waiting} className="absolute -top-0.5 -right-1 h-2 w-2" />}
            </span>
            {label}
            {r === "team" && <AppMounts when="teamDots" />}
          </button>
        );
      })}
    </nav>
  );
}

/** The go-to keys of a route, shown at the entry's end while the pointer is over it. */
function GoHint({ route }: { route: string }) {
  const combo = useShortcut(`go.${route}`);
  if (combo === "") return null;
  return (
    // Drawn from the attribute, so the entry's text stays its label alone.
    <span
      aria-hidden
      data-hint={formatCombo(combo)}
      className="relative ml-auto font-mono text-[11px] text-fg-3 opacity-0 transition-opacity after:content-[attr(data-hint)] group-hover:opacity-100 group-focus-visible:opacity-100"
    />
  );
}
