// The frame's own screen and dialog: the settings screen (which hosts the account section among its
// sections) and the board chooser.
import { SettingsScreen } from "../settings/SettingsScreen.tsx";
import { BoardChooser } from "../spaces/BoardChooser.tsx";
import { registerAppMount, registerScreen } from "./screens.tsx";

registerScreen("settings", SettingsScreen);
registerAppMount("signedIn", BoardChooser);
