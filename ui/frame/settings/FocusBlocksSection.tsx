// Focus blocks: on or off, the block and break lengths, and how a run moves between them.
import { useSettings } from "../../core/cache/hooks.ts";
import type { Changeover } from "../../core/hub/records.ts";
import { Chip, classNames, Segmented } from "../../core/kit/index.ts";
import { activePreset, changeoverChoices, rhythmPresets } from "./model/sections.ts";
import { numberBounds } from "./model/rules.ts";
import { NumberSetting } from "./NumberSetting.tsx";
import { useUpdateSettings } from "../../core/settings/save.ts";
import { SettingsBlock } from "../../core/settings/Section.tsx";
import { settingsTexts as T } from "./texts.ts";

export function FocusBlocksSection() {
  const settings = useSettings();
  const save = useUpdateSettings();
  const on = settings.blocks === true;
  const preset = activePreset(settings);
  const changeover = settings.changeover ?? "smart";

  const choose = (value: "on" | "off") => {
    if ((value === "on") === on) return;
    if (value === "on") void save({ blocks: true });
    else void save(settings.default_mode === "pomodoro" ? { blocks: false, default_mode: "open" } : { blocks: false });
  };

  const number = (key: keyof typeof numberBounds, label: string, unit: string, extra: { hint?: string; wide?: boolean } = {}) => (
    <NumberSetting
      label={label}
      unit={unit}
      value={settings[key]}
      minimum={numberBounds[key].min}
      maximum={numberBounds[key].max}
      commit={(value) => void save({ [key]: value })}
      {...extra}
    />
  );

  return (
    <div className="flex flex-col gap-8">
      <SettingsBlock title={T.focusBlocks}>
        <div className="flex flex-col gap-2">
          <div className="text-[13px] font-medium text-fg">{T.blocksQuestion}</div>
          <Segmented
            layoutId="settings-blocks"
            value={on ? "on" : "off"}
            onChange={choose}
            options={[
              { value: "on", label: T.on },
              { value: "off", label: T.off },
            ]}
          />
          <p className="text-[12px] text-fg-3">{on ? T.blocksOnText : T.blocksOffText}</p>
        </div>
        <div className={classNames("flex flex-col gap-4 transition-opacity", !on && "opacity-55")} data-testid="rhythm">
          <div className="flex flex-wrap items-center gap-1.5">
            {rhythmPresets.map((p) => (
              <Chip
                key={p.label}
                active={preset === p}
                onClick={() =>
                  void save({ work_minutes: p.work_minutes, short_break_minutes: p.short_break_minutes, long_break_minutes: p.long_break_minutes })
                }
              >
                {p.label}
              </Chip>
            ))}
            {!preset && <span className="text-[12px] text-fg-3">{T.custom}</span>}
          </div>
          <div className="grid grid-cols-2 gap-4">
            {number("work_minutes", T.focus, T.min)}
            {number("short_break_minutes", T.shortBreak, T.min)}
            {number("long_break_minutes", T.longBreak, T.min)}
            {number("long_break_every", T.longBreakEvery, T.blocks)}
            {number("flow_break_ratio", T.flowRatio, T.flowUnit, { hint: T.flowHint, wide: true })}
          </div>
        </div>
      </SettingsBlock>
      <SettingsBlock title={T.changeover} hint={T.changeoverHint}>
        <div className="flex flex-col gap-1.5" role="radiogroup" aria-label={T.changeover}>
          {changeoverChoices.map((choice) => {
            const chosen = choice.value === changeover;
            return (
              <button
                key={choice.value}
                type="button"
                role="radio"
                aria-checked={chosen}
                onClick={() => !chosen && void save({ changeover: choice.value as Changeover })}
                className={classNames(
                  "rounded-[12px] border px-3 py-2.5 text-left transition-colors",
                  chosen ? "border-focus bg-[color-mix(in_srgb,var(--vt-focus)_10%,transparent)]" : "border-line hover:bg-raised",
                )}
              >
                <div className="text-[13px] font-medium text-fg">{choice.label}</div>
                <div className="mt-0.5 text-[12px] text-fg-3">{choice.help}</div>
              </button>
            );
          })}
        </div>
      </SettingsBlock>
    </div>
  );
}
