// Six digits that confirm the e-mail address.
import { useState } from "react";
import { featureErrorText } from "../../core/hub/errorText.ts";
import { HubError } from "../../core/hub/errors.ts";
import { getHub } from "../../core/hub/session.ts";
import { useShake } from "../../core/kit/index.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { showToast } from "../../core/toast/store.ts";
import { CodeInput } from "./CodeInput.tsx";
import { ResendCodeButton } from "./ResendCodeButton.tsx";
import { codeTexts } from "./texts.ts";
import { markVerified, sendVerificationCode, type Cooldown } from "./verify.ts";

export function VerifyCodeForm({ cooldown, onDone }: { cooldown: Cooldown; onDone?: () => void }) {
  const [code, setCode] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const { controls, shake } = useShake();
  const email = useAuthStore((s) => (typeof s.user?.email === "string" ? s.user.email : null));

  const submit = async (value: string) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      const user = await getHub().verifyEmail(value);
      markVerified(user);
      showToast("success", codeTexts.confirmed);
      onDone?.();
    } catch (failure) {
      const text = failure instanceof HubError && failure.status === 422 ? (failure.field("code") ?? failure.message) : featureErrorText(failure);
      setError(text);
      setCode("");
      setAttempt((n) => n + 1);
      shake();
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="flex flex-col gap-3">
      <CodeInput
        key={attempt}
        value={code}
        onChange={(v) => {
          setCode(v);
          if (error) setError(null);
        }}
        onComplete={(v) => void submit(v)}
        error={error}
        shake={controls}
        disabled={busy}
        autoFocus
      />
      <div>
        <ResendCodeButton cooldown={cooldown} send={() => sendVerificationCode(email)} />
      </div>
    </div>
  );
}
