// The BUSY Bar's pieces, registered with the areas that show them.
import { registerAppMount } from "../frame/app/screens.tsx";
import { registerSettingsPiece } from "../frame/settings/registry.tsx";
import { registerQuickCommands } from "../sessions/start/commands.ts";
import { BusyBarPanel } from "./BusyBarPanel.tsx";
import { BusyBarSettingsCard } from "./BusyBarSettingsCard.tsx";
import { barCommandRows } from "./commands.ts";
import { BusyBarSync } from "./sync.ts";

registerQuickCommands("busyBar", barCommandRows());
// The drawing loop and the bar's keys run in the signed-in main window only.
registerAppMount("signedIn", BusyBarSync);
registerAppMount("header", BusyBarPanel);
registerSettingsPiece("busyBarCard", BusyBarSettingsCard);
