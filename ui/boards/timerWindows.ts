// What the boards install in every window that starts timers, the quick entry panel included: a card
// a timer starts on moves on to its board's start column, the timer starts and completes cards
// through the board's own rules, and the quick entry panel shows the quick box.
import { installCardLinks } from "./cardLinks.ts";
import { installMoveOnStart } from "./moveOnStart.ts";
import "./quick/panel.tsx";

installCardLinks();
installMoveOnStart();
