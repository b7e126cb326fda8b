// The billing link of one board: the invoicing connection and client its time bills to, the rate
// and currency that override the user's, and how invoices are made.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";
import { providerColor } from "../../core/cache/records.ts";
import { useConnections, useSettings } from "../../core/cache/hooks.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Board, BoardLink } from "../../core/hub/records.ts";
import { Button, Chip, ColorDot, Dialog, EmptyState, Field, Spinner, Switch, TextInput, useSettled, useShake } from "../../core/kit/index.ts";
import { showToast } from "../../core/toast/store.ts";
import { ledgerDeps } from "../deps.ts";
import { currencyCodeOf, formatMoney, isHourlyRate, rateLimits } from "../model/billing.ts";
import { linkTexts as T } from "../texts.ts";
import { currencyInput } from "./save.ts";

export type BillingLinkEditorProps = {
  board: Pick<Board, "connection_id" | "id" | "name" | "provider" | "link">;
  onClose: () => void;
  /** Closes this dialog and opens the connections screen's add-connection dialog. */
  onAddConnection?: () => void;
};

/** Where a link form stands before it is sent: the body, or the field that is wrong. */
export function linkBody(
  form: {
    connection: string | null;
    client: { id: string | number; name: string } | null;
    rate: string;
    currency: string;
    mode: "append" | "new";
    breakdown: boolean;
    timeEntries: boolean;
  },
  provider: string,
): { body: BoardLink } | { error: "client" | "rate" | "currency" } {
  if (!form.client) return { error: "client" };
  const rateText = form.rate.trim();
  const rate = rateText === "" ? null : Number(rateText);
  if (rate !== null && !isHourlyRate(rate)) return { error: "rate" };
  const typed = form.currency.trim();
  const code = currencyCodeOf(typed);
  if (typed !== "" && code === null) return { error: "currency" };
  return {
    body: {
      billing_connection_id: form.connection ?? "",
      client_id: form.client.id,
      client_name: form.client.name,
      hourly_rate: rate,
      currency: code,
      invoice_mode: form.mode,
      line_breakdown: form.breakdown,
      ...(provider === "clickup" ? { write_time_entries: form.timeEntries } : {}),
    },
  };
}

export function BillingLinkEditor({ board, onClose, onAddConnection }: BillingLinkEditorProps) {
  const qc = useQueryClient();
  const settings = useSettings();
  const connections = useConnections();
  const billing = (connections.data ?? []).filter((c) => c.kinds.includes("billing"));
  const link = board.link;

  const [connection, setConnection] = useState<string | null>(link?.billing_connection_id ?? null);
  const [client, setClient] = useState<{ id: string | number; name: string } | null>(link ? { id: link.client_id, name: link.client_name } : null);
  const [search, setSearch] = useState("");
  const [rate, setRate] = useState(link?.hourly_rate === null || link?.hourly_rate === undefined ? "" : String(link.hourly_rate));
  const [currency, setCurrency] = useState(link?.currency ?? "");
  const [mode, setMode] = useState<"append" | "new">(link?.invoice_mode ?? "append");
  const [breakdown, setBreakdown] = useState(link?.line_breakdown ?? true);
  const [timeEntries, setTimeEntries] = useState(link?.write_time_entries ?? true);
  const [errors, setErrors] = useState<{ client?: string; rate?: string; currency?: string }>({});
  const [busy, setBusy] = useState<"save" | "unlink" | null>(null);
  const { controls, shake } = useShake();
  const searchBox = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (connection === null && billing.length > 0) setConnection(billing[0].id);
  }, [connection, billing]);

  const [text] = useSettled(search.trim(), 300);
  const clients = useQuery({
    queryKey: queryKeys.clients(connection ?? "none", text),
    queryFn: () =>
      ledgerDeps()
        .hub()
        .billingClients(connection!, text === "" ? undefined : text),
    enabled: connection !== null,
    staleTime: 60_000,
    retry: false,
  });

  const save = async () => {
    const checked = linkBody({ connection, client, rate, currency, mode, breakdown, timeEntries }, board.provider);
    if ("error" in checked) {
      const message = checked.error === "client" ? T.pickClient : checked.error === "rate" ? T.badRate : T.badCurrency;
      setErrors({ [checked.error]: message });
      if (checked.error === "client") {
        shake();
        searchBox.current?.focus();
      }
      return;
    }
    setErrors({});
    setBusy("save");
    try {
      await ledgerDeps().hub().linkBoard(board.connection_id, board.id, checked.body);
      showToast("success", T.linked(board.name, checked.body.client_name));
      void qc.invalidateQueries({ queryKey: queryKeys.boards });
      onClose();
    } catch (error) {
      showToast("error", errorText(error));
    } finally {
      setBusy(null);
    }
  };

  const unlink = async () => {
    setBusy("unlink");
    try {
      await ledgerDeps().hub().unlinkBoard(board.connection_id, board.id);
      showToast("info", T.unlinked(board.name));
      void qc.invalidateQueries({ queryKey: queryKeys.boards });
      onClose();
    } catch (error) {
      showToast("error", errorText(error));
    } finally {
      setBusy(null);
    }
  };

  const empty = connections.isSuccess && billing.length === 0;
  return (
    <Dialog open onClose={onClose} width={500} title={T.title(board.name)} description={T.description}>
      {empty ? (
        <EmptyState
          title={T.emptyTitle}
          body={T.emptyBody}
          action={
            <Button
              variant="primary"
              onClick={() => {
                onClose();
                onAddConnection?.();
              }}
            >
              {T.addConnection}
            </Button>
          }
        />
      ) : (
        <div className="flex flex-col gap-4">
          {billing.length >= 2 && (
            <Field label={T.connection}>
              <div className="flex flex-wrap gap-1.5">
                {billing.map((c) => (
                  <Chip
                    key={c.id}
                    active={c.id === connection}
                    onClick={() => {
                      if (c.id !== connection) setClient(null);
                      setConnection(c.id);
                    }}
                  >
                    <ColorDot color={providerColor(c.provider)} />
                    {c.name}
                  </Chip>
                ))}
              </div>
            </Field>
          )}
          <Field label={T.client} error={errors.client} shake={controls}>
            <TextInput ref={searchBox} autoFocus placeholder={T.search} value={search} onChange={(e) => setSearch(e.target.value)} />
            <div className="max-h-44 overflow-y-auto rounded-[10px] border border-line" role="listbox" aria-label={T.client}>
              {clients.isFetching && (
                <div className="flex justify-center p-2">
                  <Spinner />
                </div>
              )}
              {clients.isError && <p className="p-2 text-[12px] text-danger">{errorText(clients.error)}</p>}
              {clients.isSuccess && clients.data.length === 0 && <p className="p-2 text-[12px] text-fg-3">{T.noClients}</p>}
              {clients.data?.map((c) => (
                <button
                  key={c.id}
                  type="button"
                  role="option"
                  aria-selected={client?.id === c.id}
                  className="flex w-full flex-col items-start px-3 py-1.5 text-left hover:bg-raised aria-selected:bg-raised"
                  onClick={() => {
                    setClient({ id: c.id, name: c.name });
                    setErrors((e) => ({ ...e, client: undefined }));
                  }}
                >
                  <span className="text-[13px] text-fg">{c.name}</span>
                  {c.email && <span className="text-[11.5px] text-fg-3">{c.email}</span>}
                </button>
              ))}
            </div>
            {client && <p className="text-[12px] text-fg-2">{T.selected(client.name)}</p>}
          </Field>
          <div className="grid grid-cols-2 gap-3">
            <Field label={T.hourlyRate} hint={T.rateHint(formatMoney(settings.hourly_rate, settings.currency))} error={errors.rate}>
              <TextInput
                type="number"
                min={rateLimits.min}
                max={rateLimits.max}
                step={0.01}
                placeholder={String(settings.hourly_rate)}
                value={rate}
                onChange={(e) => setRate(e.target.value)}
              />
            </Field>
            <Field label={T.currency} hint={T.currencyHint(settings.currency)} error={errors.currency}>
              <TextInput placeholder={settings.currency} value={currency} onChange={(e) => setCurrency(currencyInput(e.target.value))} />
            </Field>
          </div>
          <fieldset className="flex flex-col gap-2">
            <legend className="mb-1 text-[12px] font-medium text-fg-2">{T.invoices}</legend>
            {(
              [
                ["append", T.append, T.appendHint],
                ["new", T.fresh, T.freshHint],
              ] as const
            ).map(([value, label, hint]) => (
              <label key={value} className="flex items-start gap-2 text-[12.5px]">
                <input type="radio" name="invoice_mode" checked={mode === value} onChange={() => setMode(value)} className="mt-1" />
                <span>
                  <span className="text-fg">{label}</span>
                  <span className="block text-fg-3">{hint}</span>
                </span>
              </label>
            ))}
            <p className="text-[11.5px] text-fg-3">{T.paymenterNote}</p>
          </fieldset>
          <div className="flex items-center justify-between gap-3">
            <div className="text-[12.5px]">
              <p className="text-fg">{T.breakdown}</p>
              <p className="text-fg-3">{breakdown ? T.breakdownOn : T.breakdownOff}</p>
            </div>
            <Switch checked={breakdown} onChange={setBreakdown} label={T.breakdown} />
          </div>
          {board.provider === "clickup" && (
            <div className="flex items-center justify-between gap-3">
              <div className="text-[12.5px]">
                <p className="text-fg">{T.clickup}</p>
                <p className="text-fg-3">{T.clickupHint}</p>
              </div>
              <Switch checked={timeEntries} onChange={setTimeEntries} label={T.clickup} />
            </div>
          )}
          <div className="flex justify-end gap-2">
            {link && (
              <Button variant="danger" disabled={busy !== null} loading={busy === "unlink"} onClick={() => void unlink()}>
                {T.unlink}
              </Button>
            )}
            <Button variant="primary" disabled={connection === null || busy !== null} loading={busy === "save"} onClick={() => void save()}>
              {T.save}
            </Button>
          </div>
        </div>
      )}
    </Dialog>
  );
}
