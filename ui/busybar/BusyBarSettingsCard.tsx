// The BUSY Bar's card in Settings → Integrations: the link on or off, where the bar is and its
// password or token, the back screen, Test and Clear, the copy that holds the bar, and how the last
// request went.
import { Lightbulb } from "lucide-react";
import { useState, type KeyboardEvent } from "react";
import { inDesktopShell } from "../core/bridge/index.ts";
import { Button, Field, Switch, TextInput, classNames } from "../core/kit/index.ts";
import { SettingsBlock } from "../core/settings/Section.tsx";
import { BUSY_BAR_USB_ADDRESS, useUiStore } from "../core/stores/uiStore.ts";
import { BUSY_BAR_CLOUD_ORIGIN } from "./target.ts";
import { claimBusyBar, clearBusyBar, greetBusyBar, useBusyBarHolderStore, useBusyBarStatusStore, type BarResult } from "./request.ts";
import { cardTexts as T } from "./texts.ts";

/** A result's time as hours, minutes and seconds, two digits each, in the user's locale. */
export function resultTime(at: number, locale?: string): string {
  return new Intl.DateTimeFormat(locale, { hour: "2-digit", minute: "2-digit", second: "2-digit" }).format(new Date(at));
}

function LastResult({ last }: { last: BarResult }) {
  return (
    <div
      data-testid="busy-bar-result"
      data-ok={last.ok}
      className={classNames(
        "rounded-[10px] px-3 py-2 text-[12px]",
        last.ok ? "bg-raised text-fg-2" : "bg-[color-mix(in_srgb,var(--vt-danger)_14%,transparent)] text-danger",
      )}
    >
      <span className="font-medium">{last.ok ? T.ok : T.failed}</span>
      {T.resultJoin}
      {last.what}
      {T.at}
      {resultTime(last.at)}
      {T.resultJoin}
      <span className="font-mono break-all">{last.detail}</span>
    </div>
  );
}

/** The card, inside the desktop shell only: a plain browser cannot reach a bar. */
export function BusyBarSettingsCard() {
  return inDesktopShell ? <Card /> : null;
}

function Card() {
  const bar = useUiStore((s) => s.busyBar);
  const setBusyBar = useUiStore((s) => s.setBusyBar);
  const heldBy = useBusyBarHolderStore((s) => s.heldBy);
  const last = useBusyBarStatusStore((s) => s.last);
  const [address, setAddress] = useState<string | null>(null);
  const [token, setToken] = useState<string | null>(null);
  const [busy, setBusy] = useState<"test" | "clear" | null>(null);

  // Typed values are kept here until the field is left, so the bar is not reached at every key.
  const commit = () => {
    const patch: { address?: string; token?: string } = {};
    if (address !== null && address !== bar.address) patch.address = address;
    if (token !== null && token !== bar.token) patch.token = token;
    if (patch.address !== undefined || patch.token !== undefined) setBusyBar(patch);
    setAddress(null);
    setToken(null);
    return useUiStore.getState().busyBar;
  };
  const onEnter = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") commit();
  };
  const run = async (what: "test" | "clear") => {
    const settings = commit();
    setBusy(what);
    try {
      await (what === "test" ? greetBusyBar(settings) : clearBusyBar(settings));
    } finally {
      setBusy(null);
    }
  };

  return (
    <SettingsBlock title={T.title}>
      <div className="flex items-start gap-3">
        <Lightbulb size={18} aria-hidden className="mt-0.5 shrink-0 text-focus" />
        <p className="min-w-0 flex-1 text-[12px] text-fg-3">{T.description}</p>
        <Switch checked={bar.enabled} label={T.enabled} title={T.enabled} onChange={(enabled) => setBusyBar({ enabled })} />
      </div>
      <div className="grid gap-3 md:grid-cols-2">
        <Field label={T.address} hint={T.addressHint(BUSY_BAR_USB_ADDRESS, BUSY_BAR_CLOUD_ORIGIN)}>
          <TextInput
            value={address ?? bar.address}
            placeholder={BUSY_BAR_USB_ADDRESS}
            spellCheck={false}
            autoCapitalize="off"
            autoCorrect="off"
            onChange={(e) => setAddress(e.target.value)}
            onBlur={commit}
            onKeyDown={onEnter}
          />
        </Field>
        <Field label={T.token} hint={T.tokenHint(T.cloudConsole)}>
          <TextInput
            type="password"
            value={token ?? bar.token}
            spellCheck={false}
            autoComplete="off"
            onChange={(e) => setToken(e.target.value)}
            onBlur={commit}
            onKeyDown={onEnter}
          />
        </Field>
      </div>
      <div className="flex flex-wrap items-center gap-3">
        <span className="text-[12.5px] text-fg">{T.back}</span>
        <Switch checked={bar.back} label={T.backSwitch} onChange={(back) => setBusyBar({ back })} />
        <div className="ml-auto flex gap-2">
          <Button size="sm" loading={busy === "test"} disabled={busy !== null} onClick={() => void run("test")}>
            {T.test}
          </Button>
          <Button size="sm" variant="ghost" disabled={busy !== null} onClick={() => void run("clear")}>
            {T.clear}
          </Button>
        </div>
      </div>
      {heldBy !== null && (
        <div className="flex flex-wrap items-center gap-3 rounded-[10px] bg-raised px-3 py-2 text-[12px] text-fg-2" data-testid="busy-bar-holder">
          <p className="min-w-0 flex-1">
            <span className="font-medium text-fg">{heldBy}</span>
            {T.holderUsing}
            {heldBy}
            {T.holderLetsGo}
          </p>
          <Button size="sm" onClick={() => void claimBusyBar(true)}>
            {T.useHere}
          </Button>
        </div>
      )}
      {last && <LastResult last={last} />}
    </SettingsBlock>
  );
}
