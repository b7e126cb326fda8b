// What billing hooks into when the page starts: the timer's receipt figures, and the Ledger screen.
// The receipt itself shows on the Focus screen, which hosts the receipt stage.
import { registerScreen } from "../frame/app/screens.tsx";
import { installBilling } from "./install.ts";
import { LedgerScreen } from "./screen/LedgerScreen.tsx";

installBilling();
registerScreen("ledger", LedgerScreen);
