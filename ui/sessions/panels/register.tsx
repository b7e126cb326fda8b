// The panels' pieces in the main window: its side of the mini timer (the panel windows' own roots
// are in ./timerWindows.ts).
import { registerAppMount } from "../../core/app/screens.tsx";
import "./timerWindows.ts";
import { MiniTimerBridge } from "./useMiniTimerBridge.ts";

registerAppMount("signedIn", MiniTimerBridge);
