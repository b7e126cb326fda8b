// The BUSY Bar's pieces, registered with the areas that show them.
import { registerQuickCommands } from "../sessions/start/commands.ts";
import { barCommandRows } from "./commands.ts";

registerQuickCommands("busyBar", barCommandRows());
