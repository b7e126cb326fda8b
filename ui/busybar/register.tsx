// The BUSY Bar's pieces, registered with the areas that show them (its quick box row: ./timerWindows.ts).
import { registerAppMount } from "../core/app/screens.tsx";
import { settingsPieces } from "../core/settings/registry.tsx";
import { BusyBarPanel } from "./BusyBarPanel.tsx";
import { BusyBarSettingsCard } from "./BusyBarSettingsCard.tsx";
import "./timerWindows.ts";
import { BusyBarSync } from "./sync.ts";
import { installBarLinks } from "./teamLinks.ts";

// The drawing loop and the bar's keys run in the signed-in main window only.
registerAppMount("signedIn", BusyBarSync);
registerAppMount("header", BusyBarPanel);
settingsPieces.fill("busyBarCard", BusyBarSettingsCard);
installBarLinks();
