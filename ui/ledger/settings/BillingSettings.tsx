// The Billing section of Settings: rounding unit, default hourly rate and default currency.
import { useEffect, useState, type KeyboardEvent } from "react";
import { useSettings } from "../../core/cache/hooks.ts";
import { Chip, Field, SectionLabel, TextInput } from "../../core/kit/index.ts";
import { rateLimits, roundingUnits } from "../model/billing.ts";
import { billingSettingsTexts as T } from "../texts.ts";
import { currencyInput, parseRate, saveSettings } from "./save.ts";

const commitOnEnter = (event: KeyboardEvent<HTMLInputElement>) => {
  if (event.key === "Enter") event.currentTarget.blur();
};

export function BillingSettings() {
  const settings = useSettings();
  const [rate, setRate] = useState(String(settings.hourly_rate));
  const [currency, setCurrency] = useState(settings.currency);
  useEffect(() => setRate(String(settings.hourly_rate)), [settings.hourly_rate]);
  useEffect(() => setCurrency(settings.currency), [settings.currency]);

  const commitRate = () => {
    const value = parseRate(rate);
    if (value === null) {
      setRate(String(settings.hourly_rate));
      return;
    }
    setRate(String(value));
    if (value !== settings.hourly_rate) void saveSettings({ hourly_rate: value });
  };

  const commitCurrency = () => {
    if (currency.length === 3 && currency !== settings.currency) void saveSettings({ currency });
    else setCurrency(settings.currency);
  };

  return (
    <section className="flex flex-col gap-4" aria-label={T.section}>
      <SectionLabel>{T.section}</SectionLabel>
      <Field label={T.rounding} hint={T.roundingHint}>
        <div className="flex flex-wrap gap-1.5" role="group" aria-label={T.rounding}>
          {roundingUnits.map((unit) => (
            <Chip key={unit} active={settings.rounding_minutes === unit} onClick={() => void saveSettings({ rounding_minutes: unit })}>
              {T.unit(unit)}
            </Chip>
          ))}
        </div>
      </Field>
      <Field label={T.hourlyRate}>
        <TextInput
          type="number"
          min={rateLimits.min}
          max={rateLimits.max}
          step={0.01}
          value={rate}
          onChange={(e) => setRate(e.target.value)}
          onBlur={commitRate}
          onKeyDown={commitOnEnter}
        />
      </Field>
      <Field label={T.currency} hint={T.currencyHint}>
        <TextInput value={currency} onChange={(e) => setCurrency(currencyInput(e.target.value))} onBlur={commitCurrency} onKeyDown={commitOnEnter} />
      </Field>
      <p className="text-[12px] text-fg-3">{T.override}</p>
    </section>
  );
}
