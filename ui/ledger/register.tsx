// What billing hooks into when the page starts: the timer's receipt figures, the Ledger screen, and
// the Billing section and board billing-link editor of Settings. The receipt itself shows on the
// Focus screen, which hosts the receipt stage.
import { registerScreen } from "../frame/app/screens.tsx";
import { registerSettingsPiece, registerSettingsSection } from "../frame/settings/registry.tsx";
import { installBilling } from "./install.ts";
import { LedgerScreen } from "./screen/LedgerScreen.tsx";
import { BillingLinkEditor } from "./settings/BillingLinkEditor.tsx";
import { BillingSettings } from "./settings/BillingSettings.tsx";

installBilling();
registerScreen("ledger", LedgerScreen);
registerSettingsSection("billing", BillingSettings);
registerSettingsPiece("billingLinkEditor", BillingLinkEditor);
import "./jobs/register.tsx";
