// What queues, requests and up next plug into when the main page starts: the Focus screen's slots,
// the quick box's focus link, the timer's hooks that belong to the main window, the app's dialogs, and
// the Team screen (which places the Requests section). What every window that runs the timer needs,
// the quick entry panel included (the quick box's rows, how a queue card starts): ./timerWindows.ts.
import { lazy, useEffect } from "react";
import { registerWindowRoot } from "../core/app/windowRoots.ts";
import { registerAppMount, registerScreen } from "../core/app/screens.tsx";
import { navLinks } from "../core/app/navRoutes.ts";
import { useAuthStore } from "../core/stores/authStore.ts";
import { accountKey } from "../core/stores/account.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { useTeamsStore } from "./store.ts";
import { timerLinks } from "../sessions/index.ts";
import { focusLinks, focusSlots, type QueueSummary, type UpNext } from "../sessions/focus/index.ts";
import { setQuickBoxFocusLink } from "../sessions/start/index.ts";
import { installQueue, moveOnInQueue, MyQueueWindow, NewInQueuesNote, resetQueueMemory, useMyQueue, useQueueRunStore } from "./queue/index.ts";
import {
  RequestBanners,
  RequestDraftDialog,
  useHasRequests,
  useInboxNotices,
  useRequestDraftStore,
  useRequestMarkStore,
  useRequestsWaitingCount,
} from "./requests/index.ts";
import { watchBoardLists } from "./queue/watch.ts";
import { installBoardSlots } from "./boardSlots.tsx";
import {
  AssigneeStack,
  BoardPeoplePicker,
  CreateTeamForm,
  FlashTask,
  JoinTeamForm,
  MemberDots,
  MembersPanel,
  PresenceGlow,
  PresenceRowGlow,
  startTexts,
  TeamPicker,
  TeamsSection,
  useBoardPeople,
} from "./people/index.ts";
import { TrayPeople } from "./people/TrayPeople.tsx";
import { jobLinks, jobSlots } from "../ledger/index.ts";
import { registerSpaceForms } from "../core/spaces/SpaceForms.tsx";
import { boardSlots, boardLinks } from "../boards/index.ts";
import { useCurrentSpace } from "../core/spaces/hooks.ts";
import { usePresenceGlows } from "./people/presence.ts";
import type { SpaceSection } from "./settings/index.ts";
import { settingsPieces, registerSettingsSection, type SectionProps } from "../core/settings/registry.tsx";
import { registerShortcutHandler } from "../core/shortcuts/index.ts";
import { onOpenQueueKey, onQueueNextKey } from "./queue/keys.ts";
import "./timerWindows.ts";
import "./shared/register.tsx";
import { closingHolds, FinishedDialog, focusQuickBox, isRhythm, putBackNote, registerQuickBoxFocus, takeUpNext, useUpNext } from "./upnext/index.ts";
import { useSprintSummary } from "./sprint/register.tsx";
import "./follow/register.tsx";
import { followedColumnNames } from "./follow/index.ts";

function useQueueSummary(): QueueSummary | null {
  const queue = useMyQueue().data ?? [];
  const skipped = useQueueRunStore((s) => s.run?.skipped.length ?? 0);
  const watching = useUiStore((s) => (s.queueFollows.length > 0 ? followedColumnNames(s.queueFollows) : null));
  if (queue.length === 0 && skipped === 0 && !watching) return null;
  return {
    kind: "queue",
    left: queue.length,
    watching,
    next: queue[0] ? { title: queue[0].task_title } : null,
    skipped,
    takeNext: () => moveOnInQueue(),
    showNext: () => {
      const next = queue[0];
      if (!next) return;
      const ui = useUiStore.getState();
      ui.setBoard(`${next.connection_id}:${next.board_id}`);
      ui.setFlashTask({ board_id: next.board_id, task_id: next.task_id });
      ui.go("board");
    },
  };
}

function useUpNextLine(): UpNext | null {
  const offer = useTeamsStore((s) => s.upNext);
  return offer ? { title: offer.title, clear: () => useTeamsStore.getState().setUpNext(null) } : null;
}

/** The running sprint, else the queue. */
function useSprintOrQueue(): QueueSummary | null {
  const sprint = useSprintSummary();
  const queue = useQueueSummary();
  return sprint ?? queue;
}

focusSlots.fill("requestBanners", RequestBanners);
focusLinks.set({
  useQueue: useSprintOrQueue,
  useUpNext: useUpNextLine,
  useRequestsWaiting: useHasRequests,
});
// The navigation's Focus entry is dotted while requests wait, on any route.
navLinks.set({ useRequestsWaiting: useRequestsWaitingCount });

installBoardSlots();

// Completing the running task tells what happens to its timer: a pomodoro's block is held, else it stops.
boardLinks.set({ putBackNote: (running) => putBackNote(closingHolds(isRhythm(running)) === "hold") });

// The quick box's keys: close the tray, go to Focus and put the cursor in the box.
registerShortcutHandler("queueNext", onQueueNextKey);
registerShortcutHandler("openQueue", onOpenQueueKey);
registerShortcutHandler("quickBox", ({ claim }) => {
  claim();
  const ui = useUiStore.getState();
  ui.showTask(null);
  ui.go("focus");
  focusQuickBox();
});

setQuickBoxFocusLink((focus) => {
  registerQuickBoxFocus(focus);
  return () => registerQuickBoxFocus(null);
});

/** Main window, signed in: the queue's hooks, request notices, up next, and the dialogs. */
function TeamsMounts() {
  const account = useAuthStore((s) => accountKey(s));
  useEffect(() => {
    installQueue();
    timerLinks.set({ focusGuard: takeUpNext });
    const unwatch = watchBoardLists();
    return () => {
      timerLinks.set({ focusGuard: null });
      unwatch();
    };
  }, []);
  // Another account starts with no run, no drafts or marks, and no memory of this one's cards.
  useEffect(() => {
    useQueueRunStore.getState().setRun(null);
    useRequestDraftStore.setState({ drafts: {} });
    useRequestMarkStore.getState().set({});
    resetQueueMemory();
  }, [account]);
  useMyQueue();
  useInboxNotices();
  useUpNext();
  return (
    <>
      <MyQueueWindow />
      <RequestDraftDialog />
      <FinishedDialog />
    </>
  );
}

registerAppMount("signedIn", TeamsMounts);
// The header's note of new arrivals in followed queues comes first, before the queue button.
registerAppMount("header", NewInQueuesNote, -1);

// The screen, the team window and the space's settings load the first time they show.
registerScreen(
  "team",
  lazy(() => import("./team/TeamScreen.tsx").then((m) => ({ default: m.TeamScreen }))),
);
registerWindowRoot(
  "team",
  lazy(() => import("./team/TeamWindow.tsx").then((m) => ({ default: m.TeamWindow }))),
);
const SpaceSettings = lazy(() => import("./settings/SpaceSettings.tsx").then((m) => ({ default: m.SpaceSettings })));

/** A space section of Settings; once the space is gone (left or deleted) the screen shows Boards. */
function SpaceSection({ section, workspace }: SectionProps) {
  if (!workspace) return null;
  return <SpaceSettings workspaceId={workspace.id} section={section as SpaceSection} onGone={() => useUiStore.getState().openSettings("space.boards")} />;
}

for (const section of ["space.members", "space.look", "space.rules", "space.focus", "space.leave"]) registerSettingsSection(section, SpaceSection);
registerSettingsSection("space.teams", ({ workspace }: SectionProps) => (workspace ? <TeamsSection workspace={workspace} /> : null));
settingsPieces.fill("teamPicker", TeamPicker);
registerAppMount("underTeam", MembersPanel);
registerAppMount("teamDots", MemberDots);

/** The glows of the current team space's members, for the board's cards. */
function PresenceGlows() {
  const space = useCurrentSpace();
  usePresenceGlows(space.kind === "team" ? space.workspace.id : null);
  return null;
}
registerAppMount("signedIn", PresenceGlows);
boardSlots.fill("cardTop", PresenceGlow);
boardSlots.fill("rowStart", PresenceRowGlow);
boardSlots.fill("cardPeople", AssigneeStack);
boardSlots.fill("trayFields", TrayPeople);
jobSlots.fill("peoplePicker", BoardPeoplePicker);
jobLinks.set({ useBoardPeople });
boardSlots.fill("pageDialogs", FlashTask);

// The space switcher offers the same create and join flows as the Team screen's start.
registerSpaceForms({
  create: CreateTeamForm,
  join: JoinTeamForm,
  createTitle: startTexts.createTitle,
  createBody: startTexts.createBody,
  joinTitle: startTexts.joinTitle,
  joinBody: startTexts.joinBody,
});
