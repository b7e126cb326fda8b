// The quick box's command words: timer words while a session runs, rest words between sessions and
// travel words, and the keys of the entry boxes. Pure: the time and the zone come in.
import { pad2, zoneClock, zoneInstant } from "../../../core/model/dates.ts";
import type { Phase, TimerState } from "../../../core/hub/sessionTypes.ts";
import { startTexts as T } from "../texts.ts";

/** Trimmed, lower case, single spaces. */
export const normalise = (text: string): string => (typeof text === "string" ? text.trim().toLowerCase().replace(/\s+/g, " ") : "");

// ---- timer words ---------------------------------------------------------------------------------

export type TimerCommand = "resume" | "pause" | "break" | "wave" | "stop";

export interface TimerWordRow {
  command: TimerCommand;
  label: string;
  /** The session event it sends; stop goes through stopTimer. */
  event: "resume" | "pause" | "break" | "overtime" | null;
}

const TIMER_WORDS: readonly { command: TimerCommand; words: string[]; event: TimerWordRow["event"] }[] = [
  { command: "resume", words: ["resume", "continue", "unpause"], event: "resume" },
  { command: "pause", words: ["pause", "interrupt", "interruption"], event: "pause" },
  { command: "break", words: ["break", "take break", "take a break"], event: "break" },
  { command: "wave", words: ["wave", "ride", "ride the wave"], event: "overtime" },
  { command: "stop", words: ["stop", "end", "finish", "tear off"], event: null },
];

type TimerLike = Pick<TimerState, "phase" | "rhythm" | "overtimeChosen">;

function timerLabel(command: TimerCommand, state: TimerLike): string | null {
  const phase: Phase = state.phase;
  const rhythm = state.rhythm;
  switch (command) {
    case "resume":
      return phase === "paused" ? T.resume : null;
    case "pause":
      return phase === "focus" || phase === "overtime" ? T.pause : null;
    case "break":
      return rhythm && (phase === "bell" || phase === "overtime") ? T.takeBreak : null;
    case "wave":
      return phase === "bell" || (phase === "focus" && !!rhythm && rhythm.changeover !== "manual" && !state.overtimeChosen) ? T.rideWave : null;
    case "stop":
      if (phase === "idle" || phase === "stopped") return null;
      return rhythm ? T.stopRun : T.stopSession;
  }
}

/** The timer commands a text can mean for the running timer (none without one). */
export function timerWords(text: string, state: TimerLike | null): TimerWordRow[] {
  const q = normalise(text);
  if (!state || q.length < 2) return [];
  const rows: TimerWordRow[] = [];
  for (const { command, words, event } of TIMER_WORDS) {
    if (!words.some((w) => w.startsWith(q))) continue;
    const label = timerLabel(command, state);
    if (label) rows.push({ command, label, event });
  }
  return rows;
}

// ---- rest words ----------------------------------------------------------------------------------

type RestWord = "break" | "rest" | "brb" | "away" | "tea" | "coffee" | "lunch" | "dinner";
const REST_WORDS: readonly RestWord[] = ["break", "rest", "brb", "away", "tea", "coffee", "lunch", "dinner"];
const BREAK_WORDS = new Set<RestWord>(["break", "rest", "brb", "away"]);
const FIXED_MINUTES: Partial<Record<RestWord, number>> = { tea: 15, coffee: 15, lunch: 45, dinner: 45 };

export interface RestRow {
  label: string;
  body: { minutes: number } | { until: number };
}

const MINUTE_UNIT = "(?:m|min|mins|minute|minutes)";
const REST_RE = new RegExp(
  "^([a-z]+)(?: (?:" +
    `(?:for )?(\\d{1,3}) ?${MINUTE_UNIT}?` +
    `|(?:for )?(a|an|half an?|\\d{1,2}(?:[.,]\\d)?) ?(?:h|hr|hrs|hour|hours)(?: (?:and )?(?:(a half)|(\\d{1,3}) ?${MINUTE_UNIT}?))?` +
    "|(?:until|till|to) (\\d{1,2})(?::(\\d{2}))? ?(am|pm)?" +
    "))?$",
);

/** The rest word a typed word stands for: exact with a number or time, else the one meaning its start can have. */
function restWordOf(word: string, exact: boolean): RestWord | null {
  if (exact) return (REST_WORDS as readonly string[]).includes(word) ? (word as RestWord) : null;
  if (word.length < 2) return null;
  const begun = REST_WORDS.filter((w) => w.startsWith(word));
  if (begun.length === 1) return begun[0];
  // "br" begins both "break" and "brb": the same short break, so it still means one thing.
  if (begun.length > 1 && begun.every((w) => BREAK_WORDS.has(w))) return begun.includes(word as RestWord) ? (word as RestWord) : begun[0];
  return null;
}

const capital = (w: string) => w.charAt(0).toUpperCase() + w.slice(1);

/** A standalone break a text asks for, or null. */
export function restWords(text: string, shortBreakMinutes: number, now: number, zone: string): RestRow | null {
  const q = normalise(text);
  if (q.length < 2) return null;
  const m = REST_RE.exec(q);
  if (!m) return null;
  const [, typed, n, hours, half, extra, untilH, untilM, ampm] = m;
  const hasNumber = n !== undefined || hours !== undefined;
  const hasUntil = untilH !== undefined;
  const word = restWordOf(typed, hasNumber || hasUntil);
  if (!word) return null;
  const breakWord = BREAK_WORDS.has(word);
  if (hasUntil) {
    let h = Number(untilH);
    const mi = untilM === undefined ? 0 : Number(untilM);
    if (h > 23 || mi > 59) return null;
    if (ampm === "pm" && h < 12) h += 12;
    if (ampm === "am" && h === 12) h = 0;
    const { date } = zoneClock(now, zone);
    let end = zoneInstant(date, { h, mi }, zone);
    if (end <= now && ampm === undefined && h < 12) {
      h += 12;
      end = zoneInstant(date, { h, mi }, zone);
    }
    const ahead = end - now;
    if (ahead <= 60_000 || ahead > 8 * 3_600_000) return null;
    const shown = zoneClock(end, zone).clock;
    return { label: T.restUntil(breakWord ? "Break" : capital(word), `${pad2(shown.h)}:${pad2(shown.mi)}`), body: { until: end } };
  }
  let minutes: number;
  if (n !== undefined) minutes = Number(n);
  else if (hours !== undefined) {
    const h = hours === "a" || hours === "an" ? 1 : hours.startsWith("half") ? 0.5 : Number(hours.replace(",", "."));
    minutes = Math.round(h * 60 + (half !== undefined ? 30 : extra !== undefined ? Number(extra) : 0));
  } else minutes = FIXED_MINUTES[word] ?? shortBreakMinutes;
  if (!Number.isFinite(minutes) || minutes < 1 || minutes > 480) return null;
  return { label: T.restFor(breakWord ? "Take a break" : capital(word), minutes), body: { minutes } };
}

// ---- travel words --------------------------------------------------------------------------------

const TRAVEL_RE =
  /^(?:(?:i'm|i\u2019m|im) )?(?:driving|drive|travelling|traveling|travel|heading|going|on my way|on the way)(?: over)?(?: to)?(?: the)?(?: (.*))?$/;

export interface TravelBoard {
  key: string;
  name: string;
  hasJob: boolean;
  jobDone: boolean;
  inSpace: boolean;
}

/** The boards a travel phrase may mean, in the order they are offered; null when the text is no travel phrase. */
export function travelWords<B extends TravelBoard>(text: string, boards: readonly B[]): B[] | null {
  const m = TRAVEL_RE.exec(normalise(text));
  if (!m) return null;
  const place = (m[1] ?? "").trim();
  const open = boards.filter((b) => !b.jobDone);
  const bySpace = (list: B[]) => [...list.filter((b) => b.inSpace), ...list.filter((b) => !b.inSpace)];
  if (place.replace(/[^a-z0-9]/g, "").length < 3) return bySpace(open.filter((b) => b.hasJob)).slice(0, 5);
  const placeWords = place
    .split(" ")
    .map((w) => w.replace(/[^a-z0-9]/g, ""))
    .filter(Boolean);
  const matching = open.filter((b) => {
    const words = b.name
      .toLowerCase()
      .split(/[^a-z0-9]+/)
      .filter(Boolean);
    return placeWords.every((p) => words.some((w) => w.startsWith(p)));
  });
  const ordered = bySpace(matching);
  return [...ordered.filter((b) => b.hasJob), ...ordered.filter((b) => !b.hasJob)].slice(0, 3);
}

// ---- keys ----------------------------------------------------------------------------------------

export interface KeyLike {
  key: string;
  shiftKey?: boolean;
  altKey?: boolean;
  metaKey?: boolean;
  ctrlKey?: boolean;
}

/** Escape closes; Enter adds, or starts with Cmd or Ctrl; Shift or Alt with Enter is left alone. */
export function quickKeyAction(e: KeyLike): "close" | "start" | "add" | null {
  if (e.key === "Escape") return "close";
  if (e.key === "Enter" && !e.shiftKey && !e.altKey) return e.metaKey || e.ctrlKey ? "start" : "add";
  return null;
}
