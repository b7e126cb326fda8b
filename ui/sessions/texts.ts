// The timer controller's user-facing texts, in one place. Code and tests read them from here.

/** A task title inside a message: longer than 48 characters, it is cut to 46 and "…"; in curly quotes. */
export function quoted(title: string | null | undefined): string {
  const text = title ?? "";
  const cut = text.length > 48 ? `${text.slice(0, 46).trimEnd()}…` : text;
  return `“${cut}”`;
}

/** Worked time for a message: "under a minute" below 60 seconds, else rounded minutes. */
export function workedText(seconds: number): string {
  return seconds < 60 ? timerTexts.underAMinute : `${Math.round(seconds / 60)} min`;
}

export const timerTexts = {
  underAMinute: "under a minute",
  conflictTitle: "A timer is already running",
  switchTask: "Switch task",
  stopAndStart: "Stop it & start",
  /** Running pomodoro run, input continues a run: switch or stop. */
  conflictSwitchOrStop: (running: string, next: string, bills: boolean) =>
    bills
      ? `${quoted(running)} is still running. Switch to ${quoted(next)} and carry on in the same block, or stop it (it will wait unbilled in the Ledger) and start afresh?`
      : `${quoted(running)} is still running. Switch to ${quoted(next)} and carry on in the same block, or stop it (it will be kept in the Ledger as tracked time) and start afresh?`,
  conflictStop: (running: string, next: string, bills: boolean) =>
    bills
      ? `${quoted(running)} is still running. Stop it — it will wait unbilled in the Ledger — and start ${quoted(next)}?`
      : `${quoted(running)} is still running. Stop it — it will be kept in the Ledger as tracked time — and start ${quoted(next)}?`,
  conflictUnknown: (next: string) => `Another session is running. Stop it and start ${quoted(next)}?`,
  filed: (task: string | null | undefined, worked: string) => `Filed: ${task ?? ""} · ${worked}`,
  filedInLedger: (task: string | null | undefined, worked: string) => `Filed: ${task ?? ""} · ${worked}. It’s in the Ledger.`,
  ledger: "Ledger",
  stopped: (task: string | null | undefined, worked: string) => `Stopped: ${task ?? ""} · ${worked}`,
  receipt: "Receipt",
  movedOn: (task: string | null | undefined) => `This run moved on from ${quoted(task)} on another device.`,
  alreadyStopped: (task: string | null | undefined) => `${quoted(task)} had already stopped; here is its receipt.`,
  runUnreadable: "Couldn’t load the other tasks of this run. They’re waiting in the Ledger.",
} as const;
