// The colour tokens of both themes and the CSS properties that carry them.

export type ResolvedTheme = "dark" | "light";
export type ThemeSetting = ResolvedTheme | "system";

type ThemeToken = "bg" | "surface" | "surfaceRaised" | "border" | "borderStrong" | "text" | "textSecondary" | "textMuted" | "track";
type SharedToken = "focus" | "focusDeep" | "interruption" | "overtime" | "break" | "danger" | "amber";

export const tokenProperties: Record<ThemeToken | SharedToken, string> = {
  bg: "--vt-bg",
  surface: "--vt-surface",
  surfaceRaised: "--vt-raised",
  border: "--vt-border",
  borderStrong: "--vt-border-strong",
  text: "--vt-text",
  textSecondary: "--vt-text-2",
  textMuted: "--vt-text-3",
  track: "--vt-track",
  focus: "--vt-focus",
  focusDeep: "--vt-focus-deep",
  interruption: "--vt-coral",
  overtime: "--vt-flow",
  break: "--vt-break",
  danger: "--vt-danger",
  amber: "--vt-amber",
};

export const themeColors: Record<ResolvedTheme, Record<ThemeToken, string>> = {
  dark: {
    bg: "#0E0E12",
    surface: "#16161C",
    surfaceRaised: "#1E1E26",
    border: "#2A2A34",
    borderStrong: "#3A3A46",
    text: "#F2F1F7",
    textSecondary: "#A09FAE",
    textMuted: "#6C6B7A",
    track: "#24242E",
  },
  light: {
    bg: "#F6F5F2",
    surface: "#FFFFFF",
    surfaceRaised: "#FFFFFF",
    border: "#E6E4DE",
    borderStrong: "#D3D1C7",
    text: "#17161C",
    textSecondary: "#5F5E68",
    textMuted: "#8A8994",
    track: "#ECEAE4",
  },
};

export const sharedColors: Record<SharedToken, string> = {
  focus: "#8B83F0",
  focusDeep: "#5B52C9",
  interruption: "#F07A4F",
  overtime: "#2BC48A",
  break: "#5BB2F0",
  danger: "#E5484D",
  amber: "#F0B34F",
};

/** Both themes' tokens by name, for code that draws with colours rather than classes. */
export const palette = { ...themeColors.dark, ...sharedColors, light: themeColors.light };
