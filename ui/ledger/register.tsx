// What billing hooks into when the main page starts: the timer's hooks (./timerWindows.ts), the Ledger
// screen, the Billing section and board billing-link editor of Settings, and the Focus screen's receipt
// stage and the badge that says why a running task's time is not billed.
import { lazy } from "react";
import { registerScreen } from "../core/app/screens.tsx";
import { settingsPieces, registerSettingsSection } from "../core/settings/registry.tsx";
import { focusSlots } from "../sessions/focus/index.ts";
import "./timerWindows.ts";
import { NotBilledBadge } from "./NotBilledBadge.tsx";
import { ReceiptStage } from "./receipt/ReceiptCard.tsx";
import { BillingLinkEditor } from "./settings/BillingLinkEditor.tsx";
import { BillingSettings } from "./settings/BillingSettings.tsx";

// The screen's module loads the first time the route shows, so no other window loads it.
registerScreen(
  "ledger",
  lazy(() => import("./screen/LedgerScreen.tsx").then((m) => ({ default: m.LedgerScreen }))),
);
registerSettingsSection("billing", BillingSettings);
settingsPieces.fill("billingLinkEditor", BillingLinkEditor);
settingsPieces.fill("notBilledBadge", () => <NotBilledBadge reason="time_only" />);
focusSlots.fill("receiptStage", ReceiptStage);
focusSlots.fill("notBilledBadge", NotBilledBadge);
import "./jobs/register.tsx";
import "./boards/register.tsx";
import "./presets/register.tsx";
