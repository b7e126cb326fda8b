// Appearance: the theme (saved to the hub), the size and touch mode (this Mac only).
import { useSettings } from "../../core/cache/hooks.ts";
import type { UserSettings } from "../../core/hub/records.ts";
import { Segmented } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { applyTheme } from "../../core/theme/theme.ts";
import { isTouchScreen, touchMode, type TouchSetting } from "../../core/theme/touchMode.ts";
import { useUpdateSettings } from "../../core/settings/save.ts";
import { SettingRow, SettingsBlock } from "../../core/settings/Section.tsx";
import { settingsTexts as T } from "./texts.ts";

type Theme = UserSettings["theme"];
type Size = "compact" | "default" | "large";

export function AppearanceSection() {
  const settings = useSettings();
  const save = useUpdateSettings();
  const appSize = useUiStore((s) => s.appSize) as Size;
  const setAppSize = useUiStore((s) => s.setAppSize);
  const touch = touchMode((s) => s.setting);
  const screen = touchMode((s) => s.screen);
  const setTouch = touchMode((s) => s.set);

  const chooseTheme = (theme: Theme) => {
    applyTheme(theme);
    void save({ theme });
  };

  return (
    <SettingsBlock title={T.appearance}>
      <div className="flex flex-col gap-6">
        <SettingRow title={T.theme} hint={T.themeHint}>
          <Segmented<Theme>
            layoutId="settings-theme"
            value={settings.theme}
            onChange={chooseTheme}
            options={[
              { value: "dark", label: T.dark },
              { value: "light", label: T.light },
              { value: "system", label: T.system },
            ]}
          />
        </SettingRow>
        <SettingRow title={T.size} hint={T.sizeHint}>
          <Segmented<Size>
            layoutId="settings-size"
            value={appSize}
            onChange={setAppSize}
            options={[
              { value: "compact", label: T.compact },
              { value: "default", label: T.default },
              { value: "large", label: T.large },
            ]}
          />
        </SettingRow>
        <SettingRow title={T.touch} hint={T.touchHint + (screen === null ? "" : isTouchScreen(screen) ? T.onIpad : T.notOnIpad)}>
          <Segmented<TouchSetting>
            layoutId="settings-touch"
            value={touch}
            onChange={setTouch}
            options={[
              { value: "auto", label: T.automatic },
              { value: "on", label: T.on },
              { value: "off", label: T.off },
            ]}
          />
        </SettingRow>
      </div>
    </SettingsBlock>
  );
}
