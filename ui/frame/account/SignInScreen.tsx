// The whole-window screen while signed out: sign in, create an account, choose a hub, reset.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { X } from "lucide-react";
import { useEffect, useRef, useState, type FormEvent } from "react";
import { errorText } from "../../core/hub/errorText.ts";
import { HubError, isHubUnreachable } from "../../core/hub/errors.ts";
import { anonymousHub, deviceName } from "../../core/hub/session.ts";
import { Button, Field, FieldError, Segmented, TextInput, textNow, useSettled, useShake } from "../../core/kit/index.ts";
import { formatInviteCode, maxCodeLength } from "../../core/spaces/model.ts";
import { builtInHubUrl, normalizeHubUrl } from "../../core/stores/account.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { effectiveMode, firstFailing, signInChecks, signInFieldOrder, type SignInField, type SignInMode } from "./checks.ts";
import { ResetPasswordForm } from "./ResetPasswordForm.tsx";
import { completeSignIn } from "./signIn.ts";
import { signInTexts as t } from "./texts.ts";

export const registrationModeKey = (hubUrl: string) => ["registration-mode", hubUrl] as const;

/** The ask for a hub's registration mode; a failed ask counts as "open". */
const registrationModeQuery = (hubUrl: string) => ({
  queryKey: registrationModeKey(hubUrl),
  queryFn: async () => {
    try {
      return await anonymousHub(hubUrl).registrationMode();
    } catch {
      return "open" as const;
    }
  },
  staleTime: 60_000,
  retry: false,
});

/** The hub's registration mode; a failed ask counts as "open". */
export function useRegistrationMode(hubUrl: string) {
  return useQuery({ ...registrationModeQuery(hubUrl), enabled: hubUrl !== "" });
}

type Errors = Partial<Record<SignInField, string>>;

export function SignInScreen() {
  const hosted = builtInHubUrl();
  const storedHub = useAuthStore((s) => s.hubUrl);
  const revealHub = useAuthStore((s) => s.revealHub);
  const [hubShown, setHubShown] = useState(() => revealHub || normalizeHubUrl(storedHub) !== normalizeHubUrl(hosted));
  const [asked, setAsked] = useState<SignInMode>("login");
  const [values, setValues] = useState({ hub: storedHub, name: "", invite: "", email: "", password: "" });
  const [errors, setErrors] = useState<Errors>({});
  const [formError, setFormError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [reset, setReset] = useState<{ hubUrl: string } | null>(null);
  const inputs = useRef<Partial<Record<SignInField, HTMLInputElement | null>>>({});
  const shakes = {
    hub: useShake(),
    name: useShake(),
    invite: useShake(),
    email: useShake(),
    password: useShake(),
  };

  useEffect(() => {
    if (revealHub) setHubShown(true);
  }, [revealHub]);

  const qc = useQueryClient();
  const [typedHub, settleHub] = useSettled(values.hub, 400);
  const modeHub = hubShown ? normalizeHubUrl(typedHub) : normalizeHubUrl(hosted);
  const registration = useRegistrationMode(modeHub).data;
  const mode = effectiveMode(asked, registration);
  const inviteMode = registration === "invite";
  const hubUrl = hubShown ? normalizeHubUrl(values.hub) : normalizeHubUrl(hosted);

  const set = (field: SignInField, value: string) => {
    setValues((v) => ({ ...v, [field]: value }));
    if (errors[field]) setErrors((e) => ({ ...e, [field]: undefined }));
  };

  const fail = (found: Errors) => {
    setErrors(found);
    for (const field of signInFieldOrder) if (found[field]) shakes[field].shake();
    const first = firstFailing(found);
    if (first) inputs.current[first]?.focus();
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    setFormError(null);
    // What is in the fields at this moment, and the sign-up rules of the hub typed there: the rules
    // looked up while typing may still be those of the hub typed a moment before, or still on their way.
    const typed = Object.fromEntries(signInFieldOrder.map((f) => [f, textNow(inputs.current[f], values[f])])) as typeof values;
    let now = { mode, inviteMode, hubUrl };
    const rulesHub = hubShown ? normalizeHubUrl(typed.hub) : modeHub;
    if (rulesHub !== modeHub || (rulesHub !== "" && registration === undefined)) {
      settleHub();
      setBusy(true);
      const rules = rulesHub === "" ? undefined : await qc.ensureQueryData(registrationModeQuery(rulesHub));
      setBusy(false);
      now = { mode: effectiveMode(asked, rules), inviteMode: rules === "invite", hubUrl: rulesHub };
    }
    const found = signInChecks(typed, { mode: now.mode, hubShown, inviteMode: now.inviteMode });
    if (firstFailing(found)) {
      fail(found);
      return;
    }
    setErrors({});
    setBusy(true);
    const { mode: asMode, inviteMode: asInvite, hubUrl: toHub } = now;
    const client = anonymousHub(toHub);
    try {
      const answer =
        asMode === "login"
          ? await client.login({ email: typed.email.trim(), password: typed.password, device_name: deviceName() })
          : await client.register({
              name: typed.name.trim(),
              email: typed.email.trim(),
              password: typed.password,
              device_name: deviceName(),
              ...(asInvite ? { invite_code: formatInviteCode(typed.invite) } : {}),
            });
      completeSignIn(toHub, answer);
    } catch (error) {
      if (error instanceof HubError && error.status === 422 && error.body.errors) {
        const fieldOf: Array<[SignInField, string, boolean]> = [
          ["name", "name", asMode === "register"],
          ["invite", "invite_code", asMode === "register" && asInvite],
          ["email", "email", true],
          ["password", "password", true],
        ];
        const found: Errors = {};
        for (const [field, key, applies] of fieldOf) {
          const message = applies ? error.field(key) : undefined;
          if (message) found[field] = message;
        }
        if (firstFailing(found)) fail(found);
        else setFormError(error.message);
      } else if (isHubUnreachable(error)) {
        if (hubShown) fail({ hub: t.hubUnreachableField });
        else setFormError(t.hubUnreachable(toHub));
      } else {
        setFormError(errorText(error));
      }
    } finally {
      setBusy(false);
    }
  };

  const forgot = () => {
    if (hubShown) {
      const found = signInChecks({ ...values, email: "x@y.z", password: "x" }, { mode: "login", hubShown, inviteMode: false });
      if (found.hub) {
        fail({ hub: found.hub });
        return;
      }
    }
    setReset({ hubUrl });
  };

  const useHosted = () => {
    setHubShown(false);
    setValues((v) => ({ ...v, hub: hosted }));
    setErrors((e) => ({ ...e, hub: undefined }));
    useAuthStore.getState().setRevealHub(false);
  };

  const ref = (field: SignInField) => (node: HTMLInputElement | null) => {
    inputs.current[field] = node;
  };

  return (
    <div className="relative flex h-full w-full items-center justify-center overflow-auto bg-bg">
      <div data-vantle-drag-region className="absolute inset-x-0 top-0 h-10" />
      <div className="w-full max-w-[360px] px-6 py-10">
        <div className="mb-7 flex flex-col items-center gap-2 text-center">
          <VantleMark />
          <h1 className="text-[20px] font-semibold tracking-tight text-fg">{t.title}</h1>
          <p className="text-[13px] text-fg-2">{t.tagline}</p>
        </div>
        {reset ? (
          <ResetPasswordForm hubUrl={reset.hubUrl} ownServer={hubShown} initialEmail={values.email} onBack={() => setReset(null)} />
        ) : (
          <form noValidate onSubmit={submit} className="flex flex-col gap-4">
            {registration === "closed" ? (
              <p className="text-center text-[12.5px] text-fg-3">{t.closed}</p>
            ) : (
              <Segmented<SignInMode>
                layoutId="sign-in-mode"
                value={mode}
                onChange={(m) => {
                  setAsked(m);
                  setErrors({});
                  setFormError(null);
                }}
                options={[
                  { value: "login", label: t.signIn },
                  { value: "register", label: t.createAccount },
                ]}
                className="w-full [&>button]:flex-1"
              />
            )}
            {hubShown ? (
              <Field
                label={t.hubLabel}
                hint={t.hubHint}
                error={errors.hub}
                shake={shakes.hub.controls}
                right={
                  <button type="button" className="text-fg-3 hover:text-fg" aria-label={t.useHostedHub} title={t.useHostedHub} onClick={useHosted}>
                    <X size={13} aria-hidden />
                  </button>
                }
              >
                <TextInput
                  ref={ref("hub")}
                  value={values.hub}
                  placeholder={hosted}
                  autoComplete="url"
                  spellCheck={false}
                  onChange={(e) => set("hub", e.target.value)}
                />
              </Field>
            ) : null}
            {mode === "register" && (
              <Field label={t.name} error={errors.name} shake={shakes.name.controls}>
                <TextInput ref={ref("name")} value={values.name} placeholder="Ada Lovelace" autoComplete="name" onChange={(e) => set("name", e.target.value)} />
              </Field>
            )}
            {mode === "register" && inviteMode && (
              <Field label={t.inviteCode} hint={t.inviteHint} error={errors.invite} shake={shakes.invite.controls}>
                <TextInput
                  ref={ref("invite")}
                  value={values.invite}
                  placeholder={t.invitePlaceholder}
                  maxLength={maxCodeLength + 6}
                  spellCheck={false}
                  className="tnum"
                  onChange={(e) => set("invite", formatInviteCode(e.target.value.slice(0, maxCodeLength + 6)))}
                />
              </Field>
            )}
            <Field label={t.email} error={errors.email} shake={shakes.email.controls}>
              <TextInput
                ref={ref("email")}
                type="email"
                value={values.email}
                placeholder="ada@example.com"
                autoComplete="email"
                spellCheck={false}
                onChange={(e) => set("email", e.target.value)}
              />
            </Field>
            <Field
              label={t.password}
              hint={mode === "register" ? t.passwordHint : undefined}
              error={errors.password}
              shake={shakes.password.controls}
              right={
                mode === "login" ? (
                  <button type="button" className="text-[12px] text-fg-3 hover:text-fg" onClick={forgot}>
                    {t.forgot}
                  </button>
                ) : undefined
              }
            >
              <TextInput
                ref={ref("password")}
                type="password"
                value={values.password}
                autoComplete={mode === "login" ? "current-password" : "new-password"}
                onChange={(e) => set("password", e.target.value)}
              />
            </Field>
            {formError && <FieldError>{formError}</FieldError>}
            <Button type="submit" variant="primary" size="lg" loading={busy} className="mt-1 w-full">
              {mode === "login" ? t.signIn : t.createAccount}
            </Button>
            {!hubShown && (
              <button type="button" className="self-center text-[12px] text-fg-3 hover:text-fg" onClick={() => setHubShown(true)}>
                {t.useOwnServer}
              </button>
            )}
          </form>
        )}
      </div>
    </div>
  );
}

export function VantleMark({ size = 40 }: { size?: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 40 40" aria-hidden>
      <rect width="40" height="40" rx="11" fill="var(--vt-focus)" />
      <circle cx="20" cy="21" r="10" fill="none" stroke="#0E0E12" strokeWidth="3" />
      <path d="M20 21 L20 14.5" stroke="#0E0E12" strokeWidth="3" strokeLinecap="round" />
      <rect x="17" y="7" width="6" height="3" rx="1.5" fill="#0E0E12" />
    </svg>
  );
}
