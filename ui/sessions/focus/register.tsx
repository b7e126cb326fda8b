// The Focus route and idle watching, registered with the app frame once at start-up.
import { useEffect } from "react";
import { registerAppMount, registerScreen } from "../../core/app/screens.tsx";
import { useWindowWidth } from "../../core/app/useWindowWidth.ts";
import { isCompactWidth } from "../../core/app/windows.ts";
import { startIdleWatch } from "../idle/index.ts";
import { FocusScreen } from "./FocusScreen.tsx";
import { ActiveTaskTime, QueueButton, QueueStrip } from "./QueueWidgets.tsx";

function FocusRoute() {
  return <FocusScreen compact={isCompactWidth(useWindowWidth())} />;
}

/** Mounted in the main window once signed in: idle watching starts there, and only there. */
function IdleWatch() {
  useEffect(() => startIdleWatch(), []);
  return null;
}

registerScreen("focus", FocusRoute);
registerAppMount("signedIn", IdleWatch);
registerAppMount("sidebar", QueueStrip);
registerAppMount("header", QueueButton);
registerAppMount("header", ActiveTaskTime);
