// The followed columns' user-facing texts: toasts, the lining-up dialog, the follow rows of the
// queue window, the suggestion and the board's buttons.
import { quoted } from "../../sessions/model/index.ts";

const s = (n: number, one: string, many: string) => (n === 1 ? one : many);

export const followTexts = {
  following: (column: string, board: string) => `Following ${column} on ${board}.`,
  followingOpen: (board: string) => `Following the open columns on ${board}.`,
  followingAgain: (column: string, board: string) => `Following ${column} on ${board} again.`,
  followingAdded: (column: string, n: number) => `Following ${column}, and ${n} added to the end of your queue.`,
  followingNothingElse: (column: string, board: string) => `Following ${column} on ${board}. Nothing else there needed adding.`,
  alreadyLiningUp: "A queue is already being lined up.",
  openColumns: "its open columns",

  // lining up
  liningTitle: "Lining up your queue",
  liningChecking: (board: string) => `Checking which conversations in ${board} are waiting on a reply.`,
  liningAdding: "Those that are join the end of your queue when this is done.",
  liningStarting: "The first one starts as soon as this is done.",
  liningProgress: (checked: number, total: number, waiting: number) => `${checked} of ${total} checked · ${waiting} waiting on you`,
  cancel: "Cancel",
  startWhenReady: "Start when ready",
  startsByItself: (board: string) => `Your queue starts by itself once ${board} is checked.`,

  // arrivals
  newFirstOne: (column: string, title: string) => `New in ${column}: ${quoted(title)}, first in your queue.`,
  newFirstMany: (n: number, column: string) => `${n} new in ${column}, first in your queue.`,
  noticeTitle: (column: string) => `New in ${column}`,
  noticeOne: (title: string) => `${quoted(title)} is first in your queue. Press Start in Vantle to take it.`,
  noticeMany: (n: number) => `${n} new, first in your queue. Press Start in Vantle to take the first.`,

  // queue window
  onBoard: (leaf: string) => `on ${leaf}`,
  rowTitle: (column: string, board: string) => `${column} on ${board}`,
  taskBoardNote: "New cards there join the end.",
  inboxNote: "Whatever arrives there joins the front.",
  stopFollowing: "Stop following",
  followAnother: "To follow another column as well, press the eye on its header on the board.",
  notFollowingLabel: "Not following",
  followAgain: "Follow again",
  oldestFirst: "Oldest first",
  oldestFirstNote: "(a reply still goes to the front; new ones wait their turn)",
  oldestFirstSwitch: "Work the inbox oldest first",
  heldNote: (n: number) =>
    `${n} new ${s(n, "card", "cards")} from what you follow ${s(n, "waits", "wait")} for room, and ${s(n, "joins by itself", "join by themselves")} when you take some off.`,

  // suggestion
  suggestion: (column: string, board: string) => `All of these are from ${column} on ${board}. Follow it to keep adding what arrives there.`,
  followButton: (column: string) => `Follow ${column}`,
  askTitle: (column: string, board: string) => `Follow ${column} on ${board}?`,
  askTaskBoard: (n: number, column: string) =>
    `From now on, new cards there join the end of your queue. ${n} more are in ${column} and not in your queue: they can be added to the end too.`,
  askInbox: (n: number, column: string) =>
    `From now on, new emails and customer replies there join the front of your queue. ${n} more are in ${column} and not in your queue: they can be checked for replies, and those waiting on you added to the end.`,
  fromNowOn: "From now on",
  alsoAdd: (n: number) => `Also add the ${n} there`,
  alsoCheck: (n: number) => `Also check the ${n} there`,

  // board
  followColumn: (column: string) => `Follow ${column}: your queue watches it and takes whatever arrives, as well as what it follows already`,
  followingColumn: (column: string) => `Following ${column}: whatever arrives joins your queue`,
  followList: "Follow this list: your queue watches it and takes whatever arrives, as well as what it follows already",
  followingList: "Following this list: whatever arrives joins your queue",
} as const;
