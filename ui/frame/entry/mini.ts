// What the mini timer loads: its root alone. It shows the state the main window publishes and sends
// its actions back; the timer's hooks and the quick box stay with the windows that run them.
import "../../sessions/panels/mini.ts";

export { boot } from "../app/boot.tsx";
