// Adding a connection: pick a provider, then sign in through the browser or give its credentials.
import { useQueryClient } from "@tanstack/react-query";
import { motion } from "framer-motion";
import { useEffect, useRef, useState } from "react";
import { openExternal } from "../../core/bridge/index.ts";
import { useProviders } from "../../core/cache/hooks.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { errorText } from "../../core/hub/errorText.ts";
import { HubError } from "../../core/hub/errors.ts";
import type { Provider, ProviderField } from "../../core/hub/records.ts";
import { getHub } from "../../core/hub/session.ts";
import { Button, Dialog, Field, FieldError, TextInput, useShake } from "../../core/kit/index.ts";
import { showToast } from "../../core/toast/store.ts";
import { connectionTexts as C } from "./connectionTexts.ts";
import { Tag } from "../../core/settings/Section.tsx";
import { ConnectionBadge } from "./ConnectionBadge.tsx";
import { connectErrors } from "./model/connections.ts";
import { safeLink, waitForSignIn } from "./model/signIn.ts";

function KindChips({ kinds }: { kinds: readonly string[] }) {
  return (
    <>
      {kinds.includes("tasks") && <Tag>{C.tasks}</Tag>}
      {kinds.includes("billing") && <Tag>{C.billing}</Tag>}
    </>
  );
}

export function CredentialField({ field, value, error, onChange }: { field: ProviderField; value: string; error?: string; onChange: (v: string) => void }) {
  const [shown, setShown] = useState(false);
  const secret = field.type === "password";
  return (
    <Field
      label={field.label + (field.required ? "" : C.optional)}
      hint={field.help ?? undefined}
      error={error}
      right={
        secret ? (
          <button type="button" className="text-[11.5px] text-fg-3 hover:text-fg" onClick={() => setShown((s) => !s)}>
            {shown ? C.hide : C.show}
          </button>
        ) : undefined
      }
    >
      <TextInput
        name={field.key}
        type={secret && !shown ? "password" : field.type === "url" ? "url" : "text"}
        placeholder={field.placeholder ?? undefined}
        autoComplete="off"
        spellCheck={false}
        autoCapitalize="off"
        autoCorrect="off"
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
    </Field>
  );
}

export function AddConnection({ open, close }: { open: boolean; close: () => void }) {
  const qc = useQueryClient();
  const { data: providers } = useProviders();
  const [provider, setProvider] = useState<Provider | null>(null);
  const [name, setName] = useState("");
  const [values, setValues] = useState<Record<string, string>>({});
  const [errors, setErrors] = useState<Record<string, string>>({});
  const [formError, setFormError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [waiting, setWaiting] = useState(false);
  const wait = useRef<{ cancelled: boolean } | null>(null);
  const form = useRef<HTMLFormElement>(null);
  const { controls, shake } = useShake();

  const stopWait = () => {
    if (wait.current) wait.current.cancelled = true;
    wait.current = null;
    setWaiting(false);
  };

  const reset = () => {
    stopWait();
    setProvider(null);
    setName("");
    setValues({});
    setErrors({});
    setFormError(null);
    setBusy(false);
  };

  useEffect(() => {
    if (!open) reset();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);
  useEffect(() => () => stopWait(), []);

  const finish = (toast: string) => {
    showToast("success", toast);
    void qc.invalidateQueries({ queryKey: queryKeys.connections });
    void qc.invalidateQueries({ queryKey: queryKeys.boards });
    close();
  };

  const pick = (p: Provider) => {
    setProvider(p);
    setName(p.name);
    setValues({});
    setErrors({});
    setFormError(null);
  };

  const signIn = async (p: Provider) => {
    stopWait();
    setFormError(null);
    let ticket: { url: string; ticket: string };
    try {
      ticket = await getHub().startSignIn(p.key);
    } catch (error) {
      setFormError(errorText(error));
      return;
    }
    const link = safeLink(ticket.url);
    if (link) void openExternal(link).catch(() => {});
    const token = { cancelled: false };
    wait.current = token;
    setWaiting(true);
    const outcome = await waitForSignIn(
      () => getHub().signInStatus(p.key, ticket.ticket),
      () => token.cancelled,
    );
    if (token.cancelled) return;
    wait.current = null;
    setWaiting(false);
    if (outcome.state === "done") finish(C.connectedToast(p.name));
    else if (outcome.state === "failed") setFormError(outcome.message ?? C.notConnected(p.name));
    else if (outcome.state === "timeout") setFormError(C.nothingBack(p.name));
  };

  const connect = async (p: Provider) => {
    const missing: Record<string, string> = {};
    for (const f of p.fields) if (f.required && (values[f.key] ?? "").trim() === "") missing[f.key] = C.required(f.label);
    if (Object.keys(missing).length > 0) {
      setErrors(missing);
      shake();
      const first = p.fields.find((f) => missing[f.key]);
      form.current?.querySelector<HTMLInputElement>(`input[name="${CSS.escape(first!.key)}"]`)?.focus();
      return;
    }
    setErrors({});
    setFormError(null);
    setBusy(true);
    const credentials = Object.fromEntries(p.fields.map((f) => [f.key, values[f.key] ?? ""]));
    try {
      const made = await getHub().createConnection({ provider: p.key, name: name.trim() || p.name, credentials });
      finish(C.connectedToast(made?.name ?? (name.trim() || p.name)));
    } catch (error) {
      if (error instanceof HubError && error.status === 422) {
        const mapped = connectErrors(error.body.errors as Record<string, unknown> | undefined, error.message, p.fields);
        setErrors(mapped.fields);
        setFormError(mapped.form);
        shake();
      } else setFormError(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const choices = (providers ?? []).filter((p) => p.key !== "native");

  return (
    <Dialog
      open={open}
      onClose={close}
      width={480}
      title={provider ? C.connectTitle(provider.name) : C.addTitleDialog}
      description={provider ? provider.description : C.addDescription}
    >
      {!provider ? (
        <div className="flex flex-col gap-1.5">
          {choices.length === 0 && <p className="text-[13px] text-fg-3">{C.noProviders}</p>}
          {choices.map((p) => (
            <button
              key={p.key}
              type="button"
              onClick={() => pick(p)}
              className="flex items-start gap-3 rounded-[12px] border border-line px-3 py-2.5 text-left hover:bg-raised"
            >
              <ConnectionBadge provider={p.key} />
              <span className="min-w-0 flex-1">
                <span className="flex items-center gap-1.5 text-[13px] font-medium text-fg">
                  {p.name} <KindChips kinds={p.kinds} />
                </span>
                <span className="mt-0.5 block text-[12px] text-fg-3">{p.description}</span>
              </span>
            </button>
          ))}
        </div>
      ) : (
        <form
          ref={form}
          className="flex flex-col gap-3"
          onSubmit={(e) => {
            e.preventDefault();
            void connect(provider);
          }}
        >
          {provider.oauth && (
            <div className="flex flex-col gap-1.5 rounded-[12px] border border-line p-3">
              <div className="flex items-center gap-2">
                <Button variant="primary" loading={waiting} onClick={() => void signIn(provider)}>
                  {C.signInWith(provider.name)}
                </Button>
                {waiting && <Button onClick={stopWait}>{C.cancel}</Button>}
              </div>
              <p className="text-[12px] text-fg-3">{waiting ? C.waitingNote : C.signInNote}</p>
            </div>
          )}
          <Field label={C.name} hint={C.nameHint}>
            <TextInput value={name} maxLength={80} onChange={(e) => setName(e.target.value)} />
          </Field>
          <motion.div animate={controls} className="flex flex-col gap-3">
            {provider.fields.map((f) => (
              <CredentialField
                key={f.key}
                field={f}
                value={values[f.key] ?? ""}
                error={errors[f.key]}
                onChange={(v) => setValues((now) => ({ ...now, [f.key]: v }))}
              />
            ))}
          </motion.div>
          {provider.docs_url && safeLink(provider.docs_url) && (
            <button
              type="button"
              className="self-start text-[12px] text-fg-3 underline hover:text-fg"
              onClick={() => void openExternal(safeLink(provider.docs_url)!).catch(() => {})}
            >
              {C.whereToFind}
            </button>
          )}
          {formError && <FieldError>{formError}</FieldError>}
          <div className="flex items-center justify-end gap-2">
            <Button
              onClick={() => {
                stopWait();
                setProvider(null);
              }}
            >
              {C.backButton}
            </Button>
            <Button type="submit" variant="primary" loading={busy}>
              {C.testConnect}
            </Button>
          </div>
        </form>
      )}
    </Dialog>
  );
}
