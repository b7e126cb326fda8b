// The account section of the settings: name, e-mail, password, live updates, hub, devices, export
// and deletion.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Laptop, Smartphone } from "lucide-react";
import { useState, type FormEvent, type ReactNode } from "react";
import { queryClient } from "../../core/cache/queryClient.ts";
import { featureErrorText } from "../../core/hub/errorText.ts";
import { HubError } from "../../core/hub/errors.ts";
import { getHub, signOutOfHub } from "../../core/hub/session.ts";
import type { Device, User } from "../../core/hub/records.ts";
import { Button, Dialog, Field, FieldError, SectionLabel, Surface, TextInput, useShake } from "../../core/kit/index.ts";
import { liveStatusWord, useLiveStatusStore } from "../../core/stores/liveStatusStore.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { ask, showToast } from "../../core/toast/store.ts";
import { useMe } from "../app/queries.ts";
import { accountTexts as t, liveTexts } from "./accountTexts.ts";
import { isEmail, newPasswordCheck } from "./checks.ts";
import { CodeInput } from "./CodeInput.tsx";
import { deviceLastUsedText, isMobileDevice } from "./devices.ts";
import { canSwitchHub, switchHub } from "./hubSwitch.ts";
import { InputTest } from "./InputTest.tsx";
import { AboutSection } from "../updates/AboutSection.tsx";
import { ResendCodeButton } from "./ResendCodeButton.tsx";
import { checkTexts } from "./texts.ts";
import { setMe, useResendCooldown } from "./verify.ts";

export const devicesKey = ["devices"] as const;

function Row({ title, body, children }: { title: ReactNode; body?: ReactNode; children?: ReactNode }) {
  return (
    <div className="flex items-center gap-4 border-t border-line px-4 py-3 first:border-t-0">
      <div className="min-w-0 flex-1">
        <div className="text-[13px] text-fg">{title}</div>
        {body && <div className="mt-0.5 text-[12px] text-fg-3">{body}</div>}
      </div>
      {children}
    </div>
  );
}

const fieldError = (error: unknown, field: string) => (error instanceof HubError && error.status === 422 ? error.field(field) : undefined);

function ProfileNameField({ user }: { user: User }) {
  const [name, setName] = useState(user.name);
  const [error, setError] = useState<string | null>(null);
  const { controls, shake } = useShake();
  const save = async () => {
    const trimmed = name.trim();
    if (trimmed === "" || trimmed === user.name) {
      setName(user.name);
      return;
    }
    try {
      setMe(await getHub().updateProfile({ name: trimmed }));
      setError(null);
    } catch (failure) {
      setError(fieldError(failure, "name") ?? (failure instanceof HubError && failure.status === 422 ? failure.message : featureErrorText(failure)));
      shake();
    }
  };
  return (
    <Field label={t.name} error={error} shake={controls}>
      <TextInput
        value={name}
        maxLength={255}
        onChange={(e) => setName(e.target.value)}
        onBlur={() => void save()}
        onKeyDown={(e) => {
          if (e.key === "Enter") void save();
        }}
      />
    </Field>
  );
}

function ChangeEmailDialog({ user, open, onClose }: { user: User; open: boolean; onClose: () => void }) {
  const [step, setStep] = useState<"address" | "code">("address");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [errors, setErrors] = useState<{ email?: string; password?: string; code?: string; form?: string }>({});
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);
  const cooldown = useResendCooldown();
  const codeShake = useShake();
  const send = async () => {
    await getHub().changeEmail({ email: email.trim(), current_password: password });
  };
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    const found: typeof errors = {};
    const trimmed = email.trim();
    if (!isEmail(trimmed)) found.email = trimmed === "" ? checkTexts.newEmailEmpty : checkTexts.emailShape;
    else if (trimmed.toLowerCase() === user.email.toLowerCase()) found.email = checkTexts.sameEmail;
    if (password === "") found.password = checkTexts.currentPassword;
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    setBusy(true);
    try {
      await send();
      cooldown.start();
      setStep("code");
    } catch (failure) {
      const e = fieldError(failure, "email");
      const p = fieldError(failure, "current_password");
      setErrors(e || p ? { email: e, password: p } : { form: featureErrorText(failure) });
    } finally {
      setBusy(false);
    }
  };
  // A new code asked for from the code step: the address fields are no longer shown, so their
  // messages join the other failures under the code. Passed on so that no cooldown starts.
  const resend = async () => {
    setErrors({});
    try {
      await send();
    } catch (failure) {
      setErrors({ form: fieldError(failure, "email") ?? fieldError(failure, "current_password") ?? featureErrorText(failure) });
      throw failure;
    }
  };
  const confirm = async (value: string) => {
    setBusy(true);
    try {
      const next = await getHub().confirmEmail(value);
      setMe(next);
      showToast("success", t.emailChanged(next.email));
      onClose();
    } catch (failure) {
      if (failure instanceof HubError && failure.status === 422) {
        setErrors({ code: failure.field("code") ?? failure.message });
        setCode("");
        codeShake.shake();
      } else setErrors({ form: featureErrorText(failure) });
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog open={open} onClose={onClose} title={t.changeEmail} width={420}>
      {step === "address" ? (
        <form noValidate onSubmit={submit} className="flex flex-col gap-4">
          <Field label={t.newEmail} hint={t.newEmailHint} error={errors.email}>
            <TextInput type="email" value={email} onChange={(e) => setEmail(e.target.value)} />
          </Field>
          <Field label={t.currentPassword} error={errors.password}>
            <TextInput type="password" value={password} onChange={(e) => setPassword(e.target.value)} />
          </Field>
          {errors.form && <FieldError>{errors.form}</FieldError>}
          <div className="flex justify-end gap-2">
            <Button variant="ghost" onClick={onClose}>
              {t.cancel}
            </Button>
            <Button type="submit" variant="primary" loading={busy}>
              {t.sendCode}
            </Button>
          </div>
        </form>
      ) : (
        <div className="flex flex-col gap-4">
          <p className="text-[12.5px] text-fg-2">{t.emailCodeIntro(email.trim(), user.email)}</p>
          <CodeInput
            value={code}
            onChange={setCode}
            onComplete={(v) => void confirm(v)}
            error={errors.code}
            shake={codeShake.controls}
            disabled={busy}
            autoFocus
          />
          {errors.form && <FieldError>{errors.form}</FieldError>}
          <div className="flex items-center justify-between">
            <ResendCodeButton cooldown={cooldown} send={resend} />
            <Button variant="ghost" size="sm" onClick={() => setStep("address")}>
              {t.differentAddress}
            </Button>
          </div>
        </div>
      )}
    </Dialog>
  );
}

function ChangePasswordDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const [current, setCurrent] = useState("");
  const [next, setNext] = useState("");
  const [again, setAgain] = useState("");
  const [errors, setErrors] = useState<{ current?: string; next?: string; again?: string; form?: string }>({});
  const [busy, setBusy] = useState(false);
  const qc = useQueryClient();
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    const found: typeof errors = {};
    if (current === "") found.current = checkTexts.currentPassword;
    const problem = newPasswordCheck(next);
    if (problem) found.next = problem;
    else if (again !== next) found.again = checkTexts.mismatch;
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    setBusy(true);
    try {
      await getHub().changePassword({ current_password: current, password: next });
      void qc.invalidateQueries({ queryKey: devicesKey });
      showToast("success", t.passwordChanged);
      onClose();
    } catch (failure) {
      const c = fieldError(failure, "current_password");
      const n = fieldError(failure, "password");
      setErrors(c || n ? { current: c, next: n } : { form: featureErrorText(failure) });
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog open={open} onClose={onClose} title={t.changePassword} description={t.passwordDialogBody} width={420}>
      <form noValidate onSubmit={submit} className="flex flex-col gap-4">
        <Field label={t.currentPassword} error={errors.current}>
          <TextInput type="password" autoComplete="current-password" value={current} onChange={(e) => setCurrent(e.target.value)} />
        </Field>
        <Field label={t.newPassword} hint="At least 8 characters." error={errors.next}>
          <TextInput type="password" autoComplete="new-password" value={next} onChange={(e) => setNext(e.target.value)} />
        </Field>
        <Field label={t.newPasswordAgain} error={errors.again}>
          <TextInput type="password" autoComplete="new-password" value={again} onChange={(e) => setAgain(e.target.value)} />
        </Field>
        {errors.form && <FieldError>{errors.form}</FieldError>}
        <div className="flex justify-end gap-2">
          <Button variant="ghost" onClick={onClose}>
            {t.cancel}
          </Button>
          <Button type="submit" variant="primary" loading={busy}>
            {t.changePassword}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}

export function DevicesSection() {
  const qc = useQueryClient();
  const devices = useQuery({ queryKey: devicesKey, queryFn: () => getHub().devices(), staleTime: 0 });
  const others = (devices.data ?? []).filter((d) => !d.current);
  const signOutOne = async (device: Device) => {
    try {
      await getHub().signOutDevice(device.id);
      qc.setQueryData<Device[]>(devicesKey, (list) => list?.filter((d) => d.id !== device.id));
      showToast("success", t.signedOutDevice(device.name));
    } catch (failure) {
      if (failure instanceof HubError && failure.status === 404) void devices.refetch();
      else showToast("error", featureErrorText(failure));
    }
  };
  const signOutOthers = () =>
    ask({
      title: t.everywhereAsk,
      body: t.everywhereBody(others.length),
      confirmLabel: t.everywhereElse,
      danger: true,
      onConfirm: async () => {
        try {
          await getHub().signOutOtherDevices();
          qc.setQueryData<Device[]>(devicesKey, (list) => list?.filter((d) => d.current));
          showToast("success", t.everywhereDone);
        } catch (failure) {
          showToast("error", featureErrorText(failure));
        }
      },
    });
  return (
    <section className="flex flex-col gap-2">
      <SectionLabel
        right={
          others.length > 0 ? (
            <Button size="sm" variant="ghost" onClick={signOutOthers}>
              {t.everywhereElse}
            </Button>
          ) : undefined
        }
      >
        {t.devices}
      </SectionLabel>
      <p className="text-[12px] text-fg-3">{t.devicesBody}</p>
      <Surface>
        {devices.isError ? (
          <p role="alert" className="px-4 py-3 text-[12.5px] text-danger">
            {featureErrorText(devices.error)}
          </p>
        ) : devices.data === undefined ? (
          <div className="skeleton m-3 h-8 rounded-lg" />
        ) : (
          devices.data.map((device) => {
            const Icon = isMobileDevice(device.name) ? Smartphone : Laptop;
            return (
              <Row
                key={device.id}
                title={
                  <span className="inline-flex items-center gap-2">
                    <Icon size={14} aria-hidden className="text-fg-3" />
                    {device.name}
                    {device.current && <span className="rounded-full bg-track px-1.5 text-[10.5px] text-fg-2">{t.thisDevice}</span>}
                  </span>
                }
                body={device.current ? t.activeNow : deviceLastUsedText(device.last_used_at, Date.now())}
              >
                {!device.current && (
                  <Button size="sm" variant="ghost" onClick={() => void signOutOne(device)}>
                    {t.signOut}
                  </Button>
                )}
              </Row>
            );
          })
        )}
      </Surface>
    </section>
  );
}

function ExportDataSection({ email }: { email: string }) {
  const [state, setState] = useState<{ done?: boolean; error?: string; busy?: boolean }>({});
  return (
    <Surface>
      <Row title={t.exportTitle} body={t.exportBody}>
        <Button
          size="sm"
          loading={state.busy}
          onClick={async () => {
            setState({ busy: true });
            try {
              await getHub().requestExport();
              setState({ done: true });
            } catch (failure) {
              setState({ error: featureErrorText(failure) });
            }
          }}
        >
          {t.exportTitle}
        </Button>
      </Row>
      {state.done && <p className="px-4 pb-3 text-[12px] text-fg-2">{t.exportDone(email)}</p>}
      {state.error && <FieldError className="px-4 pb-3">{state.error}</FieldError>}
    </Surface>
  );
}

function DeleteAccountSection() {
  const [open, setOpen] = useState(false);
  const [password, setPassword] = useState("");
  const [word, setWord] = useState("");
  const [errors, setErrors] = useState<{ password?: string; word?: string; form?: string }>({});
  const [busy, setBusy] = useState(false);
  const ready = password !== "" && word === t.confirmWord;
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    const found: typeof errors = {};
    if (password === "") found.password = checkTexts.currentPassword;
    if (word !== t.confirmWord) found.word = t.typeCheck(t.confirmWord);
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    setBusy(true);
    try {
      await getHub().deleteAccount(password);
      queryClient.clear();
      useAuthStore.getState().signOut();
      showToast("success", t.deleted);
    } catch (failure) {
      const p = fieldError(failure, "current_password");
      const w = fieldError(failure, "confirm");
      setErrors(p || w ? { password: p, word: w } : { form: featureErrorText(failure) });
    } finally {
      setBusy(false);
    }
  };
  return (
    <Surface>
      <Row title={t.deleteTitle} body={t.deleteBody}>
        <Button size="sm" variant="danger" onClick={() => setOpen(true)}>
          {t.deleteTitle}
        </Button>
      </Row>
      <Dialog open={open} onClose={() => setOpen(false)} title={t.deleteAsk} width={440}>
        <form noValidate onSubmit={submit} className="flex flex-col gap-4">
          <div className="text-[12.5px] text-fg-2">
            <p>{t.deleteIntro}</p>
            <ul className="mt-2 list-disc pl-5">
              {t.deleteItems.map((item) => (
                <li key={item}>{item}</li>
              ))}
            </ul>
            <p className="mt-2">{t.deleteOutro}</p>
          </div>
          <Field label={t.currentPassword} error={errors.password}>
            <TextInput type="password" value={password} onChange={(e) => setPassword(e.target.value)} />
          </Field>
          <Field label={t.typeToConfirm(t.confirmWord)} error={errors.word}>
            <TextInput placeholder={t.confirmWord} value={word} onChange={(e) => setWord(e.target.value)} />
          </Field>
          {errors.form && <FieldError>{errors.form}</FieldError>}
          <Button type="submit" variant="danger" disabled={!ready} loading={busy} className="self-end">
            {t.deleteButton}
          </Button>
        </form>
      </Dialog>
    </Surface>
  );
}

function LiveUpdatesRow() {
  const status = useLiveStatusStore();
  const word = liveStatusWord(status);
  const body =
    word === "live" ? liveTexts.live + (status.lastEventAt ? liveTexts.lastUpdate(new Date(status.lastEventAt).toLocaleTimeString()) : "") : liveTexts[word];
  return (
    <Row title={t.liveUpdates} body={body}>
      <span className="rounded-full bg-track px-2 py-0.5 text-[11px] text-fg-2">{liveTexts.badges[word]}</span>
    </Row>
  );
}

export function AccountSection() {
  const me = useMe();
  const hubUrl = useAuthStore((s) => s.hubUrl);
  const [typedHub, setTypedHub] = useState(hubUrl);
  const [dialog, setDialog] = useState<"email" | "password" | null>(null);
  const [signingOut, setSigningOut] = useState(false);
  const user = me.data;
  if (!user) return null;
  return (
    <div>
      <div className="flex flex-col gap-6">
        <section className="flex flex-col gap-2">
          <SectionLabel>{t.account}</SectionLabel>
          <Surface className="flex items-center gap-3 px-4 py-3">
            <span className="inline-flex h-9 w-9 items-center justify-center rounded-full bg-raised text-[14px] font-semibold text-fg">
              {user.name.trim() ? user.name.trim()[0].toUpperCase() : "?"}
            </span>
            <div className="min-w-0 flex-1">
              <div className="truncate text-[13.5px] font-medium text-fg">{user.name}</div>
              <div className="truncate text-[12px] text-fg-3">{user.email}</div>
            </div>
            <Button
              variant="danger"
              size="sm"
              loading={signingOut}
              onClick={() => {
                if (signingOut) return;
                setSigningOut(true);
                signOutOfHub();
              }}
            >
              {t.signOut}
            </Button>
          </Surface>
          <ProfileNameField user={user} />
          <Surface>
            <Row
              title={t.email}
              body={
                <>
                  {user.email}
                  {!user.email_verified_at && <span className="ml-2 text-amber">{t.notConfirmed}</span>}
                </>
              }
            >
              <Button size="sm" onClick={() => setDialog("email")}>
                {t.change}
              </Button>
            </Row>
            <Row title={t.password} body={t.passwordNote}>
              <Button size="sm" onClick={() => setDialog("password")}>
                {t.changePassword}
              </Button>
            </Row>
            <LiveUpdatesRow />
          </Surface>
          <Field label={t.hubUrl} hint={t.hubHint}>
            <div className="flex flex-wrap gap-2">
              <TextInput className="min-w-48 flex-1" value={typedHub} spellCheck={false} onChange={(e) => setTypedHub(e.target.value)} />
              <Button disabled={!canSwitchHub(typedHub, hubUrl)} onClick={() => switchHub(typedHub)}>
                {t.switchHub}
              </Button>
            </div>
          </Field>
        </section>
        <DevicesSection />
        <ExportDataSection email={user.email} />
        <DeleteAccountSection />
        <InputTest />
        <AboutSection />
      </div>
      <ChangeEmailDialog key={dialog === "email" ? "open" : "closed"} user={user} open={dialog === "email"} onClose={() => setDialog(null)} />
      <ChangePasswordDialog key={dialog === "password" ? "p-open" : "p-closed"} open={dialog === "password"} onClose={() => setDialog(null)} />
    </div>
  );
}
