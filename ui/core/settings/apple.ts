// Whether the Apple helper answers available: the calendar section shows only then. The Apple area
// fills the hook as it registers; until it does, the section is not offered.
import { linkSet } from "../links/index.ts";

export const appleSettingsLinks = linkSet({ useAppleAvailable: (): boolean => false });

export function useAppleAvailable(): boolean {
  return appleSettingsLinks().useAppleAvailable();
}
