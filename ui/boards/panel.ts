// What the boards install in every window that starts timers, the quick entry panel included: a card
// started on a board uses the start options chosen in the start UI, and a card a timer starts on moves
// on to its board's start column.
import { startInputOptions } from "../sessions/start/index.ts";
import { setBoardLinks } from "./links.ts";
import { installMoveOnStart } from "./moveOnStart.ts";

setBoardLinks({ startOptions: startInputOptions });
installMoveOnStart();
