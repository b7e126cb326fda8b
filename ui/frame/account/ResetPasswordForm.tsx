// Resetting a forgotten password in two steps: the e-mail, then the mailed code and a new password.
import { ArrowLeft } from "lucide-react";
import { useMemo, useRef, useState, type FormEvent } from "react";
import { errorText, featureErrorText } from "../../core/hub/errorText.ts";
import { HubError, isHubUnreachable } from "../../core/hub/errors.ts";
import { anonymousHub, deviceName } from "../../core/hub/session.ts";
import { Button, Field, FieldError, TextInput, useShake } from "../../core/kit/index.ts";
import { codeCheck, isEmail, minPasswordLength, newPasswordCheck } from "./checks.ts";
import { CodeInput } from "./CodeInput.tsx";
import { ResendCodeButton } from "./ResendCodeButton.tsx";
import { completeSignIn } from "./signIn.ts";
import { checkTexts, resetTexts as t, signInTexts } from "./texts.ts";
import { useResendCooldown } from "./verify.ts";

export type ResetPasswordFormProps = { hubUrl: string; ownServer: boolean; initialEmail: string; onBack: () => void };

export function ResetPasswordForm({ hubUrl, ownServer, initialEmail, onBack }: ResetPasswordFormProps) {
  const [step, setStep] = useState<"email" | "code">("email");
  const [email, setEmail] = useState(initialEmail);
  const [code, setCode] = useState("");
  const [password, setPassword] = useState("");
  const [emailError, setEmailError] = useState<string | null>(null);
  const [codeError, setCodeError] = useState<string | null>(null);
  const [passwordError, setPasswordError] = useState<string | null>(null);
  const [formError, setFormError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const cooldown = useResendCooldown();
  const emailShake = useShake();
  const codeShake = useShake();
  const passwordShake = useShake();
  const passwordInput = useRef<HTMLInputElement>(null);
  const client = useMemo(() => anonymousHub(hubUrl), [hubUrl]);

  const sendCode = async (event?: FormEvent) => {
    event?.preventDefault();
    if (busy) return;
    setFormError(null);
    const trimmed = email.trim();
    if (trimmed === "" || !isEmail(trimmed)) {
      setEmailError(trimmed === "" ? checkTexts.emailEmpty : checkTexts.emailShape);
      emailShake.shake();
      return;
    }
    setBusy(true);
    try {
      await client.forgotPassword(trimmed);
      cooldown.start();
      setStep("code");
    } catch (error) {
      const emailMessage = emailFieldMessage(error);
      if (emailMessage) setEmailError(emailMessage);
      else setFormError(sendFailureText(error));
    } finally {
      setBusy(false);
    }
  };

  // A new code asked for from the code step; its failure reads as it would on the e-mail step, shown
  // under the form since the e-mail field is no longer there. It is passed on so that no cooldown starts.
  const resend = async () => {
    setFormError(null);
    try {
      await client.forgotPassword(email.trim());
    } catch (error) {
      setFormError(emailFieldMessage(error) ?? sendFailureText(error));
      throw error;
    }
  };

  const sendFailureText = (error: unknown): string => (isHubUnreachable(error) ? signInTexts.hubUnreachable(hubUrl) : featureErrorText(error));

  const submit = async (codeValue: string = code) => {
    if (busy) return;
    setFormError(null);
    const codeProblem = codeCheck(codeValue);
    const passwordProblem = newPasswordCheck(password);
    setCodeError(codeProblem);
    setPasswordError(passwordProblem);
    if (codeProblem) codeShake.shake();
    if (passwordProblem) passwordShake.shake();
    if (codeProblem || passwordProblem) return;
    setBusy(true);
    try {
      const answer = await client.resetPassword({ email: email.trim(), code: codeValue, password, device_name: deviceName() });
      completeSignIn(hubUrl, answer);
    } catch (error) {
      if (error instanceof HubError && error.status === 422) {
        const forPassword = error.field("password");
        if (forPassword) {
          setPasswordError(forPassword);
          passwordShake.shake();
        } else {
          setCode("");
          setCodeError(error.field("code") ?? error.field("email") ?? error.message);
          codeShake.shake();
        }
      } else {
        setFormError(errorText(error));
      }
    } finally {
      setBusy(false);
    }
  };

  const back = (
    <button type="button" onClick={onBack} className="inline-flex items-center gap-1 self-center text-[12px] text-fg-3 hover:text-fg">
      <ArrowLeft size={12} aria-hidden />
      {t.back}
    </button>
  );

  if (step === "email") {
    return (
      <form noValidate onSubmit={sendCode} className="flex flex-col gap-4">
        <div>
          <h2 className="text-[15px] font-semibold text-fg">{t.title}</h2>
          <p className="mt-1 text-[12.5px] text-fg-2">{t.intro}</p>
          {ownServer && <p className="tnum mt-1 text-[11.5px] text-fg-3">{hubUrl}</p>}
        </div>
        <Field label={signInTexts.email} error={emailError} shake={emailShake.controls}>
          <TextInput
            type="email"
            value={email}
            autoFocus
            onChange={(e) => {
              setEmail(e.target.value);
              setEmailError(null);
            }}
          />
        </Field>
        {formError && <FieldError>{formError}</FieldError>}
        <Button type="submit" variant="primary" size="lg" loading={busy} className="w-full">
          {t.sendCode}
        </Button>
        {back}
      </form>
    );
  }

  return (
    <form
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}
      className="flex flex-col gap-4"
    >
      <p className="text-[12.5px] text-fg-2">{t.codeIntro(email.trim())}</p>
      <CodeInput
        value={code}
        onChange={(v) => {
          setCode(v);
          setCodeError(null);
        }}
        onComplete={(v) => {
          if (password.length >= minPasswordLength) void submit(v);
          else passwordInput.current?.focus();
        }}
        error={codeError}
        shake={codeShake.controls}
        disabled={busy}
        autoFocus
      />
      <Field label={t.newPassword} hint={t.newPasswordHint} error={passwordError} shake={passwordShake.controls}>
        <TextInput
          ref={passwordInput}
          type="password"
          autoComplete="new-password"
          value={password}
          onChange={(e) => {
            setPassword(e.target.value);
            setPasswordError(null);
          }}
        />
      </Field>
      {formError && <FieldError>{formError}</FieldError>}
      <Button type="submit" variant="primary" size="lg" loading={busy} className="w-full">
        {t.submit}
      </Button>
      <div className="flex items-center justify-between">
        <ResendCodeButton cooldown={cooldown} send={resend} />
        {back}
      </div>
    </form>
  );
}

function emailFieldMessage(error: unknown): string | null {
  return error instanceof HubError && error.status === 422 ? (error.field("email") ?? null) : null;
}
