// The BUSY Bar's row in the quick box, wherever the box shows (the quick entry panel too).
import { registerQuickCommands } from "../sessions/start/index.ts";
import { barCommandRows } from "./commands.ts";

registerQuickCommands("busyBar", barCommandRows());
