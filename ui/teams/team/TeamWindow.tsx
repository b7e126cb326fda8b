// The team window ("#team=<id>"): the compact member cards of one space in a small window of its own
// that can stay above other windows. It runs its own live link and presence polling, nothing else.
import { Pin, PinOff } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { hostInvoke, inDesktopShell, setTeamWindowOnTop, teamWindowSpace } from "../../core/bridge/index.ts";
import { useRealtime } from "../../core/realtime/index.ts";
import { usePresence, useWorkspaces } from "../../core/spaces/hooks.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { appSizeFactor } from "../../core/theme/appSize.ts";
import { onTopFromStored, teamWindowHeight, teamWindowWidth } from "../people/rules.ts";
import { TeamBoard } from "./TeamBoard.tsx";

const onTopKey = "vantle.teamWindowOnTop";

function storedOnTop(): boolean {
  try {
    return onTopFromStored(localStorage.getItem(onTopKey));
  } catch {
    return true;
  }
}

/** How long the cards get to lay out before the window's height is measured. */
export const HEIGHT_STEP_MS = 450;

/**
 * Sizes the window once, for its rows, after the cards have laid out. Rows that change while it waits
 * to measure start the sizing again for the new rows; once measured, it is done.
 */
function useSizeOnce(ready: boolean, rows: number, content: React.RefObject<HTMLElement | null>) {
  const sized = useRef(false);
  const firstHeight = useRef<number | null>(null);
  const appSize = useUiStore((s) => s.appSize);
  useEffect(() => {
    if (!inDesktopShell || !ready || rows < 1 || sized.current) return;
    const scale = appSizeFactor(appSize);
    const width = teamWindowWidth(rows, scale, window.screen.availWidth);
    // The window's own height, scaled once: a sizing started again keeps it.
    firstHeight.current ??= Math.round(window.innerHeight * scale);
    void hostInvoke("plugin:window|set_size", { width, height: firstHeight.current }).catch(() => {});
    const timer = setTimeout(() => {
      sized.current = true;
      const height = teamWindowHeight(content.current?.scrollHeight ?? 0, scale, window.screen.availHeight);
      void hostInvoke("plugin:window|set_size", { width, height }).catch(() => {});
    }, HEIGHT_STEP_MS);
    return () => clearTimeout(timer);
  }, [ready, rows, appSize, content]);
}

export function TeamWindow({ workspaceId = teamWindowSpace }: { workspaceId?: number | null }) {
  useRealtime();
  const signedIn = useAuthStore((s) => s.token !== null);
  const spaces = useWorkspaces();
  const workspace = spaces.data?.find((w) => w.id === workspaceId) ?? null;
  const presence = usePresence(workspace ? workspace.id : null);
  const [onTop, setOnTop] = useState(storedOnTop);
  const content = useRef<HTMLDivElement>(null);

  useEffect(() => {
    setTeamWindowOnTop(onTop);
    try {
      localStorage.setItem(onTopKey, onTop ? "true" : "false");
    } catch {
      // A store that cannot be written keeps the choice for this window only.
    }
  }, [onTop]);

  const spaceName = workspace?.name;
  useEffect(() => {
    if (spaceName !== undefined) document.title = `${spaceName} · Team`;
  }, [spaceName]);

  useSizeOnce(workspace !== null && presence.data !== undefined, presence.data?.length ?? 0, content);

  let body: React.ReactNode = null;
  if (!signedIn) {
    body = (
      <div className="flex flex-col gap-1 p-6 text-center">
        <p className="text-[14px] font-medium text-fg">Signed out</p>
        <p className="text-[12.5px] text-fg-2">Sign in to Vantle in the main window, and your team shows here.</p>
      </div>
    );
  } else if (spaces.data && !workspace) {
    body = (
      <div className="flex flex-col gap-1 p-6 text-center">
        <p className="text-[14px] font-medium text-fg">Not in this team any more</p>
        <p className="text-[12.5px] text-fg-2">You’re no longer in this space, so there’s no one to show. Close this window.</p>
      </div>
    );
  } else if (workspace) {
    body = <TeamBoard workspace={workspace} compact />;
  }

  return (
    <div className="flex h-screen flex-col bg-bg text-fg" data-testid="team-window">
      <header className="flex h-10 shrink-0 items-center gap-2 border-b border-line px-3">
        <span className="min-w-0 flex-1 truncate text-[13px] font-semibold" data-testid="team-window-name">
          {workspace?.name ?? "Team"}
        </span>
        <button
          type="button"
          className="rounded-md p-1.5 text-fg-2 hover:bg-track"
          aria-label={onTop ? "Stop keeping this window on top" : "Keep this window on top"}
          title={onTop ? "On top of other windows. Click to let it go behind." : "Keep on top of other windows"}
          aria-pressed={onTop}
          onClick={() => setOnTop(!onTop)}
        >
          {onTop ? <Pin size={14} /> : <PinOff size={14} />}
        </button>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto">
        <div ref={content} className="p-4">
          {body}
        </div>
      </div>
    </div>
  );
}
