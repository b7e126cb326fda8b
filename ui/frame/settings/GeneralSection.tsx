// General: the default timer mode, moving a started task to Doing, and the interruption reasons.
import { allowedModes, focusBlocksOn } from "../../sessions/model/modes.ts";
import { useSettings } from "../../core/cache/hooks.ts";
import { classNames, Switch } from "../../core/kit/index.ts";
import { InterruptionReasonsEditor } from "./InterruptionReasonsEditor.tsx";
import { settingsPieces } from "../../core/settings/registry.tsx";
import { useUpdateSettings } from "../../core/settings/save.ts";
import { SettingRow, SettingsBlock } from "../../core/settings/Section.tsx";
import { settingsTexts as T } from "./texts.ts";

export function GeneralSection() {
  const settings = useSettings();
  const save = useUpdateSettings();
  const blocksOn = focusBlocksOn(settings);
  const modes = allowedModes(blocksOn, settings.default_mode);
  return (
    <div className="flex flex-col gap-8">
      <SettingsBlock title={T.timer}>
        <SettingRow title={T.defaultMode} hint={T.defaultModeHint + (blocksOn ? "" : T.blocksOffHint)} />
        <settingsPieces.Slot name="modePicker" value={settings.default_mode} modes={modes} onChange={(mode) => void save({ default_mode: mode })} />
        <ul className="grid gap-2 sm:grid-cols-3">
          {modes.map((mode) => (
            <li
              key={mode}
              aria-current={mode === settings.default_mode || undefined}
              className={classNames(
                "rounded-[12px] border px-3 py-2.5",
                mode === settings.default_mode ? "border-focus bg-[color-mix(in_srgb,var(--vt-focus)_10%,transparent)]" : "border-line",
              )}
            >
              <div className="text-[13px] font-medium text-fg">{T.modes[mode].label}</div>
              <div className="mt-0.5 text-[12px] text-fg-3">{T.modes[mode].description}</div>
            </li>
          ))}
        </ul>
        <SettingRow title={T.moveToDoing} hint={T.moveToDoingHint}>
          <Switch label={T.moveToDoing} checked={settings.move_to_doing !== false} onChange={(on) => void save({ move_to_doing: on })} />
        </SettingRow>
      </SettingsBlock>
      <SettingsBlock title={T.reasons}>
        <InterruptionReasonsEditor reasons={settings.interruption_reasons} change={(reasons) => void save({ interruption_reasons: reasons })} />
      </SettingsBlock>
    </div>
  );
}
