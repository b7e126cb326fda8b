// What billing hooks into when the page starts: the timer's receipt figures. The receipt itself shows
// on the Focus screen, which hosts the receipt stage.
import { installBilling } from "./install.ts";

installBilling();
