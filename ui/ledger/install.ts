// Hooks the billing rules into the timer: the receipt's figures right after a stop come from the
// same rule the hub stores. Call once at start-up.
import { setTimerLinks } from "../sessions/index.ts";
import { stopFigures } from "./model/billing.ts";

export function installBilling(): void {
  setTimerLinks({ stopFigures });
}
