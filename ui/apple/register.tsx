// What the Apple area puts into other screens when the page starts: the calendar card of Settings and
// whether the Apple helper is there at all (the calendar section shows only then).
import { registerAppleAvailability, registerSettingsPiece } from "../frame/settings/index.ts";
import { AppleCalendarCard } from "./AppleCalendarCard.tsx";
import { useAppleStatus } from "./hooks.ts";

registerSettingsPiece("appleCalendarCard", AppleCalendarCard);
registerAppleAvailability(() => useAppleStatus().data?.available === true);
