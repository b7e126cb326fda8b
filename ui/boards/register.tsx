// What the boards hook into when the page starts: the Board screen and the task tray.
import { registerAppMount, registerScreen } from "../frame/app/screens.tsx";
import { BoardScreen } from "./page/index.ts";
import { TaskTray } from "./tray/index.ts";

registerScreen("board", BoardScreen);
registerAppMount("signedIn", TaskTray);
