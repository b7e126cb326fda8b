// The frame's own root, screen and dialog: the main window's app, the settings screen (which hosts
// the account section among its sections) and the board chooser.
import { lazy } from "react";
import { BoardChooser } from "../../core/spaces/BoardChooser.tsx";
import { App } from "./App.tsx";
import { registerWindowRoot } from "../../core/app/windowRoots.ts";
import { registerAppMount, registerScreen } from "../../core/app/screens.tsx";

registerWindowRoot("main", App);

// The settings screen's module loads the first time its route shows, so no other window loads it.
registerScreen(
  "settings",
  lazy(() => import("../settings/SettingsScreen.tsx").then((m) => ({ default: m.SettingsScreen }))),
);
registerAppMount("signedIn", BoardChooser);
