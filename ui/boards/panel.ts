// What the boards install in every window that starts timers, the quick entry panel included: a card
// started on a board uses the start options chosen in the start UI.
import { startInputOptions } from "../sessions/start/index.ts";
import { setBoardLinks } from "./links.ts";

setBoardLinks({ startOptions: startInputOptions });
