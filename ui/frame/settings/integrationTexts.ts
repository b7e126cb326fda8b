// The words of the integrations and notifications settings.
import { macOr } from "../../core/platform.ts";

export const integrationTexts = {
  claude: "Use Vantle in Claude",
  claudeBody:
    "Let Claude read your boards and, if you allow it, add, move, finish and comment on cards as you. In Claude, open Settings → Connectors → Add custom connector, paste this address, then sign in to Vantle and choose what it may do. Nothing can be deleted through it.",
  copy: "Copy",
  copied: "Copied",
  noCustomConnector: "No “Add custom connector” in your Claude desktop app?",
  downloadClaude: "Download Vantle for Claude desktop",
  downloadTail: ", open the file, and paste in a personal key from below.",
  signedIn: "· signed in ·",
  writesAsYou: "reads and changes cards as you",
  readsAsYou: "reads as you",
  lastUsed: "· last used",
  disconnect: "Disconnect",
  disconnectTitle: (name: string) => `Disconnect ${name}?`,
  disconnectBody: "It stops reaching your boards at once. You can connect it again from Claude any time.",
  disconnected: (name: string) => `${name} disconnected.`,

  personalKey: "Your personal key",
  personalBody:
    "A key that acts as you: every board you can see, their cards, notes, subtasks, comments and files, and nothing you can’t. It never sees time or money. Give it to an assistant such as Claude Code to read your cards, or to work through them with you. Revoking it stops it at once.",
  keyName: "Name",
  keyPlaceholder: macOr("Name, e.g. Claude Code on my MacBook", "Name, e.g. Claude Code on my laptop"),
  makeKey: "Make key",
  canWrite: "Can also change cards: add, move, finish and comment, as you",
  canWriteNote: "(off unless you need it)",
  newKey: "Your new key",
  revoke: "Revoke",
  revokeTitle: (name: string) => `Revoke ${name}?`,
  revokeKeyBody: "Anything using it stops reading at once. You can make a new one any time.",
  revoked: (name: string) => `${name} revoked.`,

  integrations: "Integrations",
  integrationsBody:
    "Let another system (a shop, a fulfilment tool, a form or a script) put tasks on one of your Vantle boards and move them along, through Vantle’s API. Each token is for one board only, and acts as you. Its tasks are marked as coming from it.",
  newToken: "New token",
  tokenPlaceholder: "Name, e.g. Shopify",
  chooseBoard: "Choose a Vantle board…",
  board: "Board",
  readTime: "Can also read the time logged on the board",
  readPresets: "Can also read your presets",
  presetsNote: "(for a quoting tool such as Vantle Quote)",
  makeToken: "Make token",
  yourNewToken: "Your new token",
  everyBoard: "every board",
  revokeTokenBody: "Anything using it stops at once, and its webhooks with it. Tasks it made stay on the board.",
  noTokens: "No tokens yet.",
  turnOnAgain: "Turn on again",
  removeWebhook: "Remove webhook",
  webhookPlaceholder: "https://… to tell when something happens",
  taskDone: "Task done",
  timeLogged: "Time logged",
  addWebhook: "Add webhook",
  signingSecret: "The webhook’s signing secret",
  onceLine: "Vantle will not show it again. Keep it somewhere safe, like a password manager.",
  done: "Done",

  spaceBody: (space: string) =>
    `Everything sending tasks to ${space}’s boards through Vantle’s API, and who set it up. A token is for one board and acts as whoever made it; revoking one stops it at once. A member’s personal key reads every board they can see, as them; only they can revoke it.`,
  byOthers: "Set up by others",
  personalKeyOf: "personal key, reads every board they can see",
  by: "· by",
  someone: "someone",
  webhookCount: (n: number) => `${n} webhook${n === 1 ? "" : "s"}`,
  revokeOthersBody: (maker: string | null) => `It stops at once. ${maker ?? "Whoever made it"} can make a new one if it is still wanted.`,

  notifications: "Notifications",
  notificationsBody:
    "What the hub sends to your phones when something needs you, even with Vantle closed there. Everything is kept in the list below whatever is switched off; switching a kind off only stops the banner.",
  startTimes: "Start times",
  startPrompts: "Tell me when a task is due to start",
  startPromptsHint: macOr(
    "A notification, and a card on Focus, when a task’s start time arrives. Vantle only offers: it never starts or switches a timer by itself. On this Mac only.",
    "A notification, and a card on Focus, when a task’s start time arrives. Vantle only offers: it never starts or switches a timer by itself. On this computer only.",
  ),
  quietHours: "Quiet hours",
  quietNote: "Nothing buzzes your phone in these hours; it waits in the list. Your Settings time zone decides when.",
  sendTest: "Send me a test notification",
  sentTo: (who: string) => `Sent to ${who} and here.`,
  yourPhone: "your phone",
  phones: (n: number) => `${n} phones`,
  sentHere: "Sent here. No phone is registered yet: open Vantle on the phone and allow notifications.",
  recent: "Recent",
  markAllRead: "Mark all read",
  loadingNotifications: "Loading notifications",
  couldntLoad: "Couldn’t load your notifications.",
  tryAgain: "Try again",
  nothingYet: "Nothing yet.",
} as const;

export const notificationKinds: Record<string, { title: string; hint: string }> = {
  request: { title: "Requests from teammates", hint: "Someone asks you to pick up a task" },
  test: { title: "Tests", hint: "The one you send yourself from here" },
  timer: { title: "Timer", hint: "Block done, break's over and allotment reached, on your phone" },
  comment: { title: "Comments", hint: "On cards you’re on or have commented on" },
  mention: { title: "Mentions", hint: "Someone @mentions you in a comment" },
  job: { title: "Changes to jobs", hint: "A card added to a quoted job that isn’t priced yet" },
};

export const quietChoices = [
  { value: "off", label: "Off", quiet: null },
  { value: "22-07", label: "22:00–07:00", quiet: { from: "22:00", to: "07:00" } },
  { value: "21-08", label: "21:00–08:00", quiet: { from: "21:00", to: "08:00" } },
] as const;

/** The shown quiet-hours choice: the one whose pair equals the stored one; "off" without quiet hours. */
export function quietChoice(quiet: { from: string; to: string } | null | undefined): string {
  if (!quiet) return "off";
  return quietChoices.find((c) => c.quiet !== null && quiet.from === c.quiet.from && quiet.to === c.quiet.to)?.value ?? "stored";
}

/**
 * The quiet-hours choices to offer: the two pairs and "Off", and a stored pair set elsewhere shown as
 * it is (so the control never says "Off" while quiet hours are in force).
 */
export function quietOptions(
  quiet: { from: string; to: string } | null | undefined,
): { value: string; label: string; quiet: { from: string; to: string } | null }[] {
  const options: { value: string; label: string; quiet: { from: string; to: string } | null }[] = quietChoices.map((c) => ({
    value: c.value,
    label: c.label,
    quiet: c.quiet,
  }));
  if (quietChoice(quiet) === "stored" && quiet) options.push({ value: "stored", label: `${quiet.from}–${quiet.to}`, quiet });
  return options;
}

/** The info toast after a test notification, by the number of phones it reached. */
export function testToast(devices: number): string {
  if (devices === 1) return integrationTexts.sentTo(integrationTexts.yourPhone);
  if (devices > 1) return integrationTexts.sentTo(integrationTexts.phones(devices));
  return integrationTexts.sentHere;
}
