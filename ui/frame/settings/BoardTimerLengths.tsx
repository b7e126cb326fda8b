// A board's own timer lengths: blank uses the user's defaults; lengths a locked team space sets are
// shown and kept.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useSettings } from "../../core/cache/hooks.ts";
import { hasAnyValue, rhythmFields, type RhythmKey } from "../../core/cache/rhythm.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Board, Rhythm } from "../../core/hub/records.ts";
import { getHub } from "../../core/hub/session.ts";
import { Button, Field, TextInput, useShake } from "../../core/kit/index.ts";
import { useWorkspaces } from "../../core/spaces/hooks.ts";
import { showToast } from "../../core/toast/store.ts";
import { connectionTexts as C } from "./connectionTexts.ts";
import { lengthsToSave, lockedLengths, type LengthInputs } from "./model/connections.ts";

type Stored = Partial<Record<RhythmKey, number | null>> | null;

export function BoardTimerLengths({ board, close }: { board: Board; close: () => void }) {
  const qc = useQueryClient();
  const settings = useSettings();
  const { data: workspaces } = useWorkspaces();
  const stored = board.rhythm as Stored;
  const locked = lockedLengths(board, workspaces ?? []);
  const lockedSet = locked?.lengths ?? {};
  const [inputs, setInputs] = useState<LengthInputs>(() => {
    const out = {} as LengthInputs;
    for (const { key } of rhythmFields) out[key] = stored?.[key] === null || stored?.[key] === undefined ? "" : String(stored[key]);
    return out;
  });
  const [errors, setErrors] = useState<Partial<Record<RhythmKey, string>>>({});
  const [busy, setBusy] = useState(false);
  const { controls, shake } = useShake();

  if (locked && rhythmFields.every(({ key }) => key in lockedSet)) {
    return (
      <div className="flex flex-col gap-3">
        <ul className="flex flex-col gap-1 text-[13px] text-fg-2">
          {rhythmFields.map(({ key, label, unit }) => (
            <li key={key}>
              {label}: {lockedSet[key]} {unit}
            </li>
          ))}
        </ul>
        <p className="text-[12px] text-fg-3">{C.allSetBySpace(locked.space)}</p>
        <div className="flex justify-end">
          <Button variant="primary" onClick={close}>
            {C.done}
          </Button>
        </div>
      </div>
    );
  }

  const save = async (values: LengthInputs) => {
    const outcome = lengthsToSave(values, stored, lockedSet);
    if (!outcome.ok) {
      setErrors(outcome.errors);
      shake();
      return;
    }
    setErrors({});
    setBusy(true);
    try {
      const answer = (await getHub().setBoardRhythm(String(board.connection_id), board.id, outcome.rhythm)) as Rhythm | null;
      const rhythm = answer && typeof answer === "object" ? answer : (outcome.rhythm as unknown as Rhythm);
      qc.setQueriesData<Board[]>({ queryKey: queryKeys.boards }, (list) =>
        Array.isArray(list) ? list.map((b) => (String(b.connection_id) === String(board.connection_id) && b.id === board.id ? { ...b, rhythm } : b)) : list,
      );
      void qc.invalidateQueries({ queryKey: queryKeys.boards });
      if (hasAnyValue(outcome.rhythm)) showToast("success", C.lengthsSaved(board.name));
      else showToast("info", C.usesDefaults(board.name));
      close();
    } catch (error) {
      showToast("error", errorText(error));
    } finally {
      setBusy(false);
    }
  };

  return (
    <form
      className="flex flex-col gap-3"
      onSubmit={(e) => {
        e.preventDefault();
        void save(inputs);
      }}
    >
      <div className="grid grid-cols-2 gap-3">
        {rhythmFields.map(({ key, label, unit }) => {
          const fixed = lockedSet[key];
          return (
            <Field
              key={key}
              label={`${label} (${unit})`}
              error={errors[key]}
              shake={errors[key] ? controls : undefined}
              hint={fixed !== undefined && locked ? C.setBySpace(locked.space) : key === "long_break_every" ? C.noLongBreaks : undefined}
            >
              <TextInput
                inputMode="numeric"
                disabled={fixed !== undefined}
                value={fixed !== undefined ? String(fixed) : inputs[key]}
                placeholder={String(settings[key])}
                onChange={(e) => setInputs((now) => ({ ...now, [key]: e.target.value }))}
              />
            </Field>
          );
        })}
      </div>
      <p className="text-[12px] text-fg-3">{C.lengthsNote}</p>
      <div className="flex items-center justify-end gap-2">
        {hasAnyValue(stored) && (
          <Button variant="ghost" onClick={() => void save({ work_minutes: "", short_break_minutes: "", long_break_minutes: "", long_break_every: "" })}>
            {C.useMyDefaults}
          </Button>
        )}
        <Button onClick={close}>{C.cancel}</Button>
        <Button type="submit" variant="primary" loading={busy}>
          {C.save}
        </Button>
      </div>
    </form>
  );
}
