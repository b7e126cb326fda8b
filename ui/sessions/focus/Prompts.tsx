// Prompts of a paused session and of a block that began by itself: forgot to resume, worked through the
// break, back late, and the idle hint that idle watching leaves.
import { useState } from "react";
import { Button, TextInput } from "../../core/kit/index.ts";
import { sendSessionEvent } from "../events.ts";
import { minuteMs } from "../model/fold.ts";
import type { Session, TimerState } from "../../core/hub/sessionTypes.ts";
import { useBackLateHint } from "../idle/hint.ts";
import { backLateChoices, backLateOffered, clockTime, earliestReturn, forgotChoices, missedBreakPrompt, parseBackTime } from "./model/rules.ts";
import { focusTexts as T } from "./texts.ts";

/** "Forgot to resume? I was back" with "<m> min ago" for each choice the pause allows. */
export function ForgotToResume({ pauseStart, now }: { pauseStart: number; now: number }) {
  const choices = forgotChoices(pauseStart, now);
  if (choices.length === 0) return null;
  return (
    <div className="flex flex-wrap items-center justify-center gap-1.5 text-[12.5px] text-fg-3" data-testid="forgot-to-resume">
      <span>{T.forgotToResume}</span>
      {choices.map((m) => (
        <Button key={m} variant="ghost" size="sm" onClick={() => void sendSessionEvent("resume", null, Date.now() - m * minuteMs)}>
          {T.minAgo(m)}
        </Button>
      ))}
    </div>
  );
}

/** "I worked through my break": asks before sending "kept_working". */
export function MissedBreakQuestion({ minutes, block }: { minutes: number; block: number }) {
  const [asking, setAsking] = useState(false);
  if (!asking) {
    return (
      <Button variant="ghost" size="sm" onClick={() => setAsking(true)}>
        {T.workedThroughBreak}
      </Button>
    );
  }
  return (
    <div className="flex max-w-[440px] flex-col items-center gap-2 rounded-xl bg-raised p-3 text-center" role="group" aria-label={T.workedThroughBreak}>
      <p className="text-[13px] text-fg">{T.missedBreakQuestion(minutes, block)}</p>
      <div className="flex gap-2">
        <Button
          variant="primary"
          size="sm"
          onClick={() => {
            setAsking(false);
            void sendSessionEvent("kept_working");
          }}
        >
          {T.yes}
        </Button>
        <Button variant="ghost" size="sm" onClick={() => setAsking(false)}>
          {T.no}
        </Button>
      </div>
    </div>
  );
}

function sendBackLate(back: number) {
  useBackLateHint.getState().set(null);
  void sendSessionEvent("back_late", null, null, back);
}

/** "I was back late": quick choices and a typed time, each sending "back_late". */
function BackLateQuestion({ state, now, onDone }: { state: TimerState; now: number; onDone: () => void }) {
  const [text, setText] = useState("");
  const [error, setError] = useState<string | null>(null);
  const earliest = earliestReturn(state);
  if (earliest === null || state.autoStartedAt === null) return null;
  const choose = (back: number) => {
    onDone();
    sendBackLate(back);
  };
  const backThen = () => {
    const at = parseBackTime(text, Date.now(), earliest);
    if (at === null) {
      setError(T.pickTimeBetween(clockTime(earliest)));
      return;
    }
    choose(at);
  };
  return (
    <div className="flex max-w-[460px] flex-col items-center gap-2 rounded-xl bg-raised p-3 text-center" data-testid="back-late-question">
      <p className="text-[13px] text-fg">{T.backLateQuestion(state.block, clockTime(state.autoStartedAt))}</p>
      <div className="flex flex-wrap justify-center gap-1.5">
        {backLateChoices(state, now).map((c) => (
          <Button key={c.minutes} size="sm" onClick={() => choose(Date.now() - c.minutes * minuteMs)}>
            {c.minutes === 0 ? T.justNow : T.minAgo(c.minutes)}
          </Button>
        ))}
      </div>
      <form
        className="flex items-center gap-1.5"
        onSubmit={(e) => {
          e.preventDefault();
          backThen();
        }}
      >
        <TextInput
          aria-label={T.backTime}
          placeholder="HH:MM"
          value={text}
          onChange={(e) => {
            setText(e.target.value);
            setError(null);
          }}
          className="w-[90px]"
        />
        <Button type="submit" size="sm" variant="primary">
          {T.backThen}
        </Button>
        <Button size="sm" variant="ghost" onClick={onDone}>
          {T.cancel}
        </Button>
      </form>
      {error && (
        <p className="text-[12px] text-danger" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}

/** The prompts of a block that began by itself (shown in phase "focus"). */
export function BackLatePrompt({ session, state, now }: { session: Session; state: TimerState; now: number }) {
  const [asking, setAsking] = useState(false);
  const hint = useBackLateHint((s) => s.hint);
  const missed = missedBreakPrompt(state, now);
  const late = backLateOffered(state, now);
  const idle = hint !== null && hint.sessionId === session.id && hint.block === state.block ? hint : null;
  if (!missed && !late && !idle) return null;
  return (
    <div className="flex flex-col items-center gap-2" data-testid="back-late-prompt">
      {idle && (
        <div className="flex flex-wrap items-center justify-center gap-2 text-[13px] text-fg-2" data-testid="idle-hint">
          <span>{T.untouchedSince(clockTime(idle.since))}</span>
          <Button size="sm" variant="primary" onClick={() => sendBackLate(idle.back)}>
            {T.yesBackAt(clockTime(idle.back))}
          </Button>
          <Button size="sm" variant="ghost" onClick={() => useBackLateHint.getState().set(null)}>
            {T.no}
          </Button>
        </div>
      )}
      {missed && <MissedBreakQuestion minutes={missed.minutes} block={missed.block} />}
      {late &&
        (asking ? (
          <BackLateQuestion state={state} now={now} onDone={() => setAsking(false)} />
        ) : (
          <Button variant="ghost" size="sm" onClick={() => setAsking(true)}>
            {T.backLate}
          </Button>
        ))}
    </div>
  );
}
