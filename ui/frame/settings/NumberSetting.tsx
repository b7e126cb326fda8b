// A number setting: typed freely, committed on blur or Enter, rounded and clamped; anything that is not
// a number puts the saved value back.
import { useEffect, useState } from "react";
import { classNames, Field, TextInput } from "../../core/kit/index.ts";
import { numberCommit } from "./model/sections.ts";

export type NumberSettingProps = {
  label: string;
  unit: string;
  value: number;
  minimum: number;
  maximum: number;
  step?: number;
  hint?: string;
  wide?: boolean;
  commit: (value: number) => void;
};

export function NumberSetting({ label, unit, value, minimum, maximum, step = 1, hint, wide, commit }: NumberSettingProps) {
  const [text, setText] = useState(String(value));
  useEffect(() => setText(String(value)), [value]);

  const settle = () => {
    const outcome = numberCommit(text, value, { min: minimum, max: maximum, step });
    if (!outcome) {
      setText(String(value));
      return;
    }
    setText(String(outcome.value));
    if (outcome.changed) commit(outcome.value);
  };

  return (
    <Field label={label} hint={hint} className={classNames(wide ? "col-span-2" : "")}>
      <div className="flex items-center gap-2">
        <TextInput
          inputMode="decimal"
          value={text}
          onChange={(e) => setText(e.target.value)}
          onBlur={settle}
          onKeyDown={(e) => {
            if (e.key === "Enter") e.currentTarget.blur();
          }}
          className="w-20 tnum"
        />
        <span className="text-[12px] text-fg-3">{unit}</span>
      </div>
    </Field>
  );
}
