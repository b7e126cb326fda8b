// The Ledger: money waiting to be billed (Billing) and time kept for the record (Tracked), with the
// entry editor over both.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { useTimeZone } from "../../core/cache/hooks.ts";
import type { BillingResult } from "../../core/hub/records.ts";
import { useScreenSubtitle } from "../../core/app/subtitle.ts";
import { Segmented } from "../../core/kit/index.ts";
import { convertOne, discardEntry } from "../actions.ts";
import { EditEntryDialog } from "../entry/EditEntryDialog.tsx";
import { sendableSelection } from "../model/ledger.ts";
import { mergeRollups } from "../model/tracked.ts";
import { useLedgerSessions, useTrackedRollup } from "../queries.ts";
import { useLedgerStore } from "../store.ts";
import { ledgerTexts as L } from "../texts.ts";
import { TrackedTree } from "../tracked/TrackedTree.tsx";
import type { TrackedActions } from "../tracked/types.ts";
import { BillingTab } from "./BillingTab.tsx";

type Tab = "billing" | "tracked";

export function LedgerScreen() {
  const qc = useQueryClient();
  const zone = useTimeZone();
  const [tab, setTab] = useState<Tab>("billing");
  // Billing keeps the route's own line ("Time waiting to be billed"); Tracked says what it holds.
  useScreenSubtitle(tab === "tracked" ? L.trackedSubtitle : null);
  const [selection, setSelection] = useState<number[]>([]);
  const [results, setResults] = useState<Record<number, BillingResult>>({});
  const unbilled = useLedgerSessions("unbilled");
  const tracked = useTrackedRollup(zone);
  const [settled, setSettled] = useState(false);
  const editing = useLedgerStore((s) => s.editingEntry);
  const setEditingEntry = useLedgerStore((s) => s.setEditingEntry);

  // The first fetch of the unbilled list on this screen settles it, whatever it answered.
  useEffect(() => {
    if (!settled && unbilled.isFetched && !unbilled.isFetching) setSettled(true);
  }, [settled, unbilled.isFetched, unbilled.isFetching]);

  // Only ids still listed and selectable stay selected.
  useEffect(() => {
    if (!unbilled.data) return;
    setSelection((old) => {
      const kept = sendableSelection(old, unbilled.data);
      return kept.length === old.length ? old : kept;
    });
  }, [unbilled.data]);

  const count = mergeRollups(tracked.data, null).reduce((n, d) => n + d.entries, 0);
  const drop = (id: number) => setSelection((old) => old.filter((x) => x !== id));
  const actions: TrackedActions = {
    convertOne: (s) => {
      drop(s.id);
      void convertOne(qc, s);
    },
    discard: (s) => discardEntry(qc, s, () => drop(s.id)),
    openBilling: () => setTab("billing"),
  };

  return (
    <div className="scroll h-full overflow-y-auto">
      <div className="mx-auto flex max-w-3xl flex-col gap-5 px-5 py-5">
        <div>
          <Segmented<Tab>
            layoutId="ledger-tab"
            value={tab}
            onChange={setTab}
            options={[
              { value: "billing", label: L.billing },
              { value: "tracked", label: count > 0 ? `${L.tracked} ${count}` : L.tracked },
            ]}
          />
        </div>
        {tab === "billing" ? <BillingTab state={{ selection, setSelection, results, setResults, settled }} /> : <TrackedTree actions={actions} />}
      </div>
      {editing && <EditEntryDialog key={editing.id} session={editing} close={() => setEditingEntry(null)} />}
    </div>
  );
}
