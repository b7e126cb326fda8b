// What billing hooks into when the page starts: the timer's receipt figures, and the receipt on the
// Focus route until the Focus screen, which hosts the receipt stage, registers itself over it.
import { registerScreen } from "../frame/app/screens.tsx";
import { installBilling } from "./install.ts";
import { ReceiptStage } from "./receipt/ReceiptCard.tsx";

function FocusReceipt() {
  return (
    <div className="flex justify-center p-6">
      <ReceiptStage />
    </div>
  );
}

installBilling();
registerScreen("focus", FocusReceipt);
