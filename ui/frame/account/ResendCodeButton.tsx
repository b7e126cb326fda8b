import { useState } from "react";
import { Button } from "../../core/kit/index.ts";
import type { Cooldown } from "./verify.ts";
import { codeTexts } from "./texts.ts";

export function ResendCodeButton({ cooldown, send }: { cooldown: Cooldown; send: () => Promise<unknown> }) {
  const [busy, setBusy] = useState(false);
  const waiting = cooldown.secondsLeft > 0;
  return (
    <Button
      variant="ghost"
      size="sm"
      disabled={waiting}
      loading={busy}
      onClick={async () => {
        if (busy) return;
        setBusy(true);
        try {
          await send();
          cooldown.start();
        } catch {
          // the send action shows its own failure
        } finally {
          setBusy(false);
        }
      }}
    >
      {waiting ? codeTexts.sendAgainIn(cooldown.secondsLeft) : codeTexts.sendNew}
    </Button>
  );
}
