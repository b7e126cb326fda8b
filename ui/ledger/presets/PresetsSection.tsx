// The space's presets and bundles in Settings: lists, the preset and bundle editors, duplicating,
// deleting, and starting a job from a preset.
import { closestCenter, DndContext, KeyboardSensor, PointerSensor, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { arrayMove, SortableContext, sortableKeyboardCoordinates, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { GripVertical, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { useBundles, usePresets, useSettings } from "../../core/cache/hooks.ts";
import { errorText } from "../../core/hub/errorText.ts";
import { getHub } from "../../core/hub/index.ts";
import type { Bundle, Preset, Workspace } from "../../core/hub/records.ts";
import { Button, Dialog, Field, TextInput, classNames } from "../../core/kit/index.ts";
import type { SectionProps } from "../../core/settings/registry.tsx";
import { SettingsBlock } from "../../core/settings/Section.tsx";
import { useLedgerStore } from "../store.ts";
import { ask, showToast } from "../../core/toast/store.ts";
import { formatDuration } from "../../sessions/model/index.ts";
import { formatMoney } from "../model/billing.ts";
import {
  bundleMinutesOk,
  checkPreset,
  countedSteps,
  duplicateSteps,
  emptyStep,
  perAreaSections,
  presetBody,
  presetLimits,
  presetSummary,
  rowIds,
  rowsFromPreset,
  type PresetForm,
  type Row,
  type StepRow,
} from "../model/presets.ts";
import { useNewBoard } from "../boards/newBoardStore.ts";
import { SwitchRow } from "../jobs/SwitchRow.tsx";
import { PresetHistory } from "./PresetHistory.tsx";
import { NotBilledBadge } from "../NotBilledBadge.tsx";

const refetchPresets = () => queryClient.invalidateQueries({ queryKey: queryKeys.presets });
const refetchBundles = () => queryClient.invalidateQueries({ queryKey: queryKeys.bundles });

export function PresetsSection({ workspace }: SectionProps) {
  return (
    <div className="flex flex-col gap-6">
      <PresetList space={workspace} />
      <BundleList space={workspace} />
    </div>
  );
}

const mayAddTo = (space: Workspace | null) => !space || space.can_make_boards !== false;

export function PresetList({ space }: { space: Workspace | null }) {
  const query = usePresets();
  const settings = useSettings();
  const target = useLedgerStore((s) => s.presetsTarget);
  const setTarget = useLedgerStore((s) => s.setPresetsTarget);
  const box = useRef<HTMLDivElement>(null);
  const [editing, setEditing] = useState<Preset | "new" | null>(null);
  const [history, setHistory] = useState<Preset | null>(null);
  useEffect(() => {
    if (target) {
      box.current?.scrollIntoView?.({ block: "start" });
      setTarget(false);
    }
  }, [target, setTarget]);
  const may = mayAddTo(space);
  const all = query.data ?? [];
  const own = all.filter((p) => !p.builtin && (space ? p.workspace_id === space.id : p.workspace_id === null));
  const builtin = all.filter((p) => p.builtin);
  const currency = space?.currency ?? settings.currency;

  const duplicate = async (p: Preset) => {
    try {
      const copy = await getHub().createPreset({
        name: `${p.name} (copy)`.slice(0, presetLimits.name),
        description: p.description,
        chained: p.chained,
        time_only: p.time_only,
        quote: p.quote,
        extras_need_ok: p.extras_need_ok,
        steps: duplicateSteps(p),
        usual_areas: p.usual_areas,
        workspace_id: space?.id ?? null,
      });
      await refetchPresets();
      setEditing(copy);
    } catch (e) {
      showToast("error", errorText(e));
    }
  };
  const remove = (p: Preset) =>
    ask({
      title: `Delete “${p.name}”?`,
      body:
        p.jobs_count > 0
          ? `${p.jobs_count === 1 ? "The 1 job already made from it stays as it is." : `The ${p.jobs_count} jobs already made from it stay as they are.`} You just won’t be able to start new ones from this preset.`
          : "You won’t be able to start new jobs from it.",
      confirmLabel: "Delete preset",
      danger: true,
      onConfirm: async () => {
        try {
          await getHub().deletePreset(p.id);
          showToast("info", `“${p.name}” deleted.`);
          void refetchPresets();
          void queryClient.invalidateQueries({ queryKey: queryKeys.boards });
        } catch (e) {
          showToast("error", errorText(e));
        }
      },
    });

  const row = (p: Preset) => {
    const summary = presetSummary(p, formatDuration);
    return (
      <div key={p.id} className="flex items-center gap-2 rounded-lg px-2 py-1.5 hover:bg-raised" data-preset={p.name}>
        <div className="min-w-0 flex-1" title={summary}>
          <div className="flex items-center gap-2">
            <span className="font-medium text-fg">{p.name}</span>
            {p.quote !== null && <span className="text-fg-2">{formatMoney(p.quote, currency)}</span>}
            {p.builtin && <span className="text-[11px] text-fg-3">Built in</span>}
            {p.time_only && <NotBilledBadge reason="time_only" />}
          </div>
          <div className="truncate text-[12px] text-fg-3">{summary}</div>
        </div>
        {p.jobs_count > 0 && (
          <Button
            size="sm"
            variant="ghost"
            title="Every job made from it, oldest first: hours against the allowance, step by step"
            onClick={() => setHistory(p)}
          >
            Over time
          </Button>
        )}
        {may && (
          <Button size="sm" variant="ghost" onClick={() => useNewBoard.getState().show({ start: "preset", preset: p })}>
            New job
          </Button>
        )}
        {may && p.builtin && (
          <Button size="sm" variant="ghost" title="Make a copy you can change" onClick={() => void duplicate(p)}>
            Duplicate
          </Button>
        )}
        {!p.builtin && !p.can_edit && (
          <span className="text-[12px] text-fg-3" title="A job type shapes the figures the business is run by">
            Only the owner or a manager can change it
          </span>
        )}
        {may && !p.builtin && p.can_edit && (
          <>
            <Button size="sm" variant="ghost" onClick={() => setEditing(p)}>
              Edit
            </Button>
            <Button size="sm" variant="ghost" aria-label={`Delete ${p.name}`} onClick={() => remove(p)}>
              <X size={14} aria-hidden />
            </Button>
          </>
        )}
      </div>
    );
  };

  return (
    <div ref={box}>
      <SettingsBlock
        title="Presets"
        hint={`A preset is the list of steps for a job you do again and again, each with the time you allow for it. Start a job from one and Vantle lays out the steps and shows how the real time compares.${space ? ` The presets here belong to ${space.name}, and jobs started from them are its boards.` : ""}`}
        right={
          may ? (
            <Button size="sm" onClick={() => setEditing("new")}>
              New preset
            </Button>
          ) : undefined
        }
      >
        {query.isLoading ? (
          <div className="space-y-1">
            {[0, 1, 2].map((i) => (
              <div key={i} className="h-8 animate-pulse rounded bg-raised" />
            ))}
          </div>
        ) : query.isError ? (
          <p className="text-danger">
            {errorText(query.error)}{" "}
            <button className="text-focus" onClick={() => void query.refetch()}>
              Retry
            </button>
          </p>
        ) : (
          <>
            <div className="rounded-xl hairline border-line p-2">
              <div className="px-2 pb-1 text-[12px] font-medium text-fg-3">{space ? `${space.name}’s presets` : "Your presets"}</div>
              {own.length > 0 ? (
                own.map(row)
              ) : (
                <p className="px-2 text-[12.5px] text-fg-2">
                  {may
                    ? "None yet. Make one from scratch, duplicate a built-in one, or use “Save as preset” on a board you’ve already set up."
                    : `None yet. The owner of ${space!.name} has not let your role add them.`}
                </p>
              )}
            </div>
            <div className="rounded-xl hairline border-line p-2">
              <div className="px-2 pb-1 text-[12px] font-medium text-fg-3">Built in</div>
              {builtin.map(row)}
            </div>
          </>
        )}
      </SettingsBlock>
      {history && <PresetHistory preset={history} close={() => setHistory(null)} />}
      {editing && (
        <Dialog
          open
          onClose={() => setEditing(null)}
          width={560}
          title={editing === "new" ? "New preset" : "Edit preset"}
          description="The steps of a job, in the order you do them."
        >
          <PresetEditor preset={editing === "new" ? null : editing} space={space} close={() => setEditing(null)} />
        </Dialog>
      )}
    </div>
  );
}

const billingCycle = { null: "hourly", hourly: "fixed", fixed: null } as const;
const billingLabel = (b: "hourly" | "fixed" | null | "mixed") => (b === "hourly" ? "Hourly" : b === "fixed" ? "Fixed" : b === "mixed" ? "Mixed" : "In quote");
const chipTip = "On a quoted job: in the quote, billed by the hour on top (an hourly extra), or an agreed price on top (a fixed extra). Click to change.";

function SortableRow({ id, children }: { id: string; children: (handle: Record<string, unknown>) => React.ReactNode }) {
  const { attributes, listeners, setNodeRef, transform, transition } = useSortable({ id });
  return (
    <div ref={setNodeRef} style={{ transform: CSS.Transform.toString(transform), transition }}>
      {children({ ...attributes, ...listeners })}
    </div>
  );
}

export function PresetEditor({ preset, space, close }: { preset: Preset | null; space: Workspace | null; close: () => void }) {
  const nextId = useRef(rowIds()).current;
  const [rows, setRows] = useState<Row[]>(() => rowsFromPreset(preset, nextId));
  const [fresh, setFresh] = useState<Set<string>>(() => new Set(preset ? [] : rows.map((r) => r.id)));
  const [form, setForm] = useState<PresetForm>({
    name: preset?.name ?? "",
    description: preset?.description ?? "",
    quote: preset?.quote === null || preset?.quote === undefined ? "" : String(preset.quote),
    areas: (preset?.usual_areas ?? []).map((a) => a.name).join("\n"),
    chained: preset?.chained ?? true,
    timeOnly: preset?.time_only ?? false,
    extrasNeedOk: preset?.extras_need_ok ?? true,
  });
  const [errors, setErrors] = useState<ReturnType<typeof checkPreset> | null>(null);
  const [busy, setBusy] = useState(false);
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 4 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  const steps = rows.filter((r): r is StepRow => r.type === "step");
  const full = steps.length >= presetLimits.steps;
  const allotted = Math.round(steps.reduce((n, s) => n + (Number(s.minutes) > 0 ? Number(s.minutes) : 0), 0));
  const hasPerArea = perAreaSections(rows).length > 0 || rows.some((r) => r.type === "heading" && r.perArea);

  const update = (id: string, patch: Partial<StepRow> | Partial<Extract<Row, { type: "heading" }>>) =>
    setRows((rs) => rs.map((r) => (r.id === id ? ({ ...r, ...patch } as Row) : r)));
  const insertAfter = (id: string | null, row: Row) => {
    setFresh((f) => new Set(f).add(row.id));
    setRows((rs) => {
      const at = id === null ? rs.length : rs.findIndex((r) => r.id === id) + 1;
      return [...rs.slice(0, at), row, ...rs.slice(at)];
    });
  };
  const removeRow = (id: string) => setRows((rs) => rs.filter((r) => r.id !== id));
  const sectionSteps = (headingId: string) => {
    const at = rows.findIndex((r) => r.id === headingId);
    const out: StepRow[] = [];
    for (const r of rows.slice(at + 1)) {
      if (r.type === "heading") break;
      out.push(r);
    }
    return out;
  };
  const headingBilling = (headingId: string): "hourly" | "fixed" | null | "mixed" => {
    const kinds = new Set(sectionSteps(headingId).map((s) => s.billing));
    return kinds.size > 1 ? "mixed" : ([...kinds][0] ?? null);
  };
  const cycleHeading = (headingId: string) => {
    const current = headingBilling(headingId);
    const next = current === "mixed" ? "hourly" : billingCycle[String(current) as "null"];
    const ids = new Set(sectionSteps(headingId).map((s) => s.id));
    setRows((rs) => rs.map((r) => (ids.has(r.id) ? { ...(r as StepRow), billing: next } : r)));
  };
  const saveAsBundle = async (headingId: string) => {
    const heading = rows.find((r) => r.id === headingId) as Extract<Row, { type: "heading" }>;
    const named = sectionSteps(headingId).filter((s) => s.title.trim() !== "");
    if (heading.title.trim() === "") return showToast("error", "Name the section first; that becomes the bundle’s name.");
    if (named.length === 0) return showToast("error", "Put at least one named step under the section first.");
    try {
      const bundle = await getHub().createBundle({
        name: heading.title.trim(),
        steps: named.map((s) => ({
          title: s.title.trim(),
          description: s.description,
          mode: s.mode,
          allotted_minutes: s.minutes.trim() === "" ? null : Number(s.minutes),
        })),
        description: null,
        workspace_id: space?.id ?? null,
      });
      const keys = new Map(named.map((s, i) => [s.id, bundle.steps[i]?.key]));
      setRows((rs) =>
        rs.map((r) =>
          r.id === headingId ? { ...r, bundleId: bundle.id } : keys.has(r.id) ? { ...(r as StepRow), bundleId: bundle.id, key: keys.get(r.id) } : r,
        ),
      );
      void refetchBundles();
      showToast("success", `Bundle “${bundle.name}” saved. Drop it into any preset with “Add bundle”.`);
    } catch (e) {
      showToast("error", errorText(e));
    }
  };
  const addBundle = (b: Bundle) => {
    const heading: Row = { type: "heading", id: nextId(), title: b.name, perArea: false, bundleId: b.id };
    const added: Row[] = b.steps.map((s) => ({
      ...emptyStep(nextId()),
      key: s.key,
      title: s.title,
      minutes: s.allotted_minutes === null ? "" : String(s.allotted_minutes),
      description: s.description,
      mode: s.mode,
      bundleId: b.id,
    }));
    setRows((rs) => [...rs, heading, ...added]);
  };
  const onKey = (e: React.KeyboardEvent, row: Row) => {
    if (e.key === "Enter") {
      e.preventDefault();
      if (full) return;
      if (row.type === "heading" || row.title.trim() !== "" || row.minutes.trim() !== "") insertAfter(row.id, emptyStep(nextId()));
    } else if (e.key === "Escape" && fresh.has(row.id)) {
      const empty = row.type === "heading" ? row.title === "" : row.title === "" && row.minutes === "";
      if (empty && (row.type === "heading" || steps.length > 1)) {
        e.preventDefault();
        e.stopPropagation();
        removeRow(row.id);
      }
    }
  };
  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    setRows((rs) =>
      arrayMove(
        rs,
        rs.findIndex((r) => r.id === active.id),
        rs.findIndex((r) => r.id === over.id),
      ),
    );
  };
  const save = async () => {
    const checked = checkPreset(form, rows);
    setErrors(checked);
    if (checked.form) return;
    setBusy(true);
    try {
      const body = presetBody(form, rows, preset);
      if (preset) await getHub().updatePreset(preset.id, body);
      else await getHub().createPreset({ ...body, workspace_id: space?.id ?? null });
      showToast("success", `Preset “${body.name}” saved.`);
      void refetchPresets();
      close();
    } catch (e) {
      showToast("error", errorText(e));
    } finally {
      setBusy(false);
    }
  };

  // Each row's step number, and the heading it sits under.
  const placed: { number: number; heading: Extract<Row, { type: "heading" }> | null }[] = [];
  let number = 0;
  // A name or quote error shows under its field; any other under the form.
  const quoteShown = !preset?.prices_hidden;
  const atField = !!errors && (!!errors.fields.name || (!!errors.fields.quote && quoteShown));
  let heading: Extract<Row, { type: "heading" }> | null = null;
  for (const row of rows) {
    if (row.type === "heading") heading = row;
    else number += 1;
    placed.push({ number, heading });
  }
  return (
    <form noValidate className="space-y-3 text-[13px]" onSubmit={(e) => (e.preventDefault(), void save())}>
      <Field label="Name" error={errors?.fields.name ? errors.form : null}>
        <TextInput
          value={form.name}
          maxLength={presetLimits.name}
          placeholder="e.g. Replace a toilet"
          onChange={(e) => setForm({ ...form, name: e.target.value })}
        />
      </Field>
      <Field label="Description (optional)">
        <TextInput
          value={form.description}
          maxLength={presetLimits.description}
          placeholder="What kind of job this is for"
          onChange={(e) => setForm({ ...form, description: e.target.value })}
        />
      </Field>
      {quoteShown && (
        <Field label="Usual quote (optional)" error={errors?.fields.quote ? errors.form : null}>
          <TextInput type="number" min={0} step={0.01} placeholder="None" value={form.quote} onChange={(e) => setForm({ ...form, quote: e.target.value })} />
        </Field>
      )}
      {hasPerArea && (
        <Field
          label="Usual areas (optional)"
          hint="One per line. A job made from this preset starts with these rooms, each getting every per-area section; change the picks per job."
        >
          <textarea
            aria-label="Usual areas (optional)"
            className="min-h-[56px] w-full rounded-[10px] border border-line bg-surface px-3 py-2 text-fg"
            value={form.areas}
            onChange={(e) => setForm({ ...form, areas: e.target.value })}
          />
        </Field>
      )}
      <div className="text-[12px] font-medium text-fg-3">
        Steps · {steps.length}
        {allotted > 0 && ` · ${formatDuration(allotted * 60)}`}
      </div>
      <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
        <SortableContext items={rows.map((r) => r.id)} strategy={verticalListSortingStrategy}>
          <div className="max-h-[320px] space-y-1 overflow-auto">
            {rows.map((row, i) => {
              if (row.type === "heading") {
                const chip = headingBilling(row.id);
                return (
                  <SortableRow key={row.id} id={row.id}>
                    {(handle) => (
                      <div className="flex flex-wrap items-center gap-1.5 rounded-lg bg-raised px-1.5 py-1">
                        <button type="button" aria-label="Reorder section" className="cursor-grab text-fg-3" {...handle}>
                          <GripVertical size={14} />
                        </button>
                        <TextInput
                          aria-label="Section"
                          className="w-44"
                          maxLength={presetLimits.name}
                          placeholder="Section, e.g. Second fix or Each room"
                          value={row.title}
                          onChange={(e) => update(row.id, { title: e.target.value })}
                          onKeyDown={(e) => onKey(e, row)}
                        />
                        {row.bundleId !== null ? (
                          <span className="text-[11px] text-fg-3" title="Dropped in from a bundle: its steps count as that bundle in the stats">
                            Bundle
                          </span>
                        ) : (
                          <Button
                            size="sm"
                            variant="ghost"
                            type="button"
                            title="Save this section’s steps as a bundle, to drop into other presets"
                            onClick={() => void saveAsBundle(row.id)}
                          >
                            Save as bundle
                          </Button>
                        )}
                        <button
                          type="button"
                          className="rounded-full hairline border-line px-2 text-[11.5px] text-fg-2"
                          title={chipTip}
                          onClick={() => cycleHeading(row.id)}
                        >
                          {billingLabel(chip)}
                        </button>
                        <button
                          type="button"
                          className={classNames("rounded px-1.5 text-[11.5px]", !row.perArea ? "bg-surface text-fg" : "text-fg-3")}
                          title="These steps appear once on the job"
                          onClick={() => update(row.id, { perArea: false })}
                        >
                          Once
                        </button>
                        <button
                          type="button"
                          className={classNames("rounded px-1.5 text-[11.5px]", row.perArea ? "bg-surface text-fg" : "text-fg-3")}
                          title="Making a job asks for the areas (Kitchen, Hall…) and lays these steps out once for each"
                          onClick={() => update(row.id, { perArea: true })}
                        >
                          For each area
                        </button>
                        <button type="button" aria-label="Remove section" className="ml-auto text-fg-3" onClick={() => removeRow(row.id)}>
                          <X size={14} />
                        </button>
                      </div>
                    )}
                  </SortableRow>
                );
              }
              const { number: n, heading: inHeading } = placed[i]!;
              const bad = errors?.rows[row.id] ?? [];
              const perArea = !!inHeading && (inHeading as Extract<Row, { type: "heading" }>).perArea;
              const lastOfPerArea = perArea && (rows[i + 1] === undefined || rows[i + 1]!.type === "heading");
              return (
                <SortableRow key={row.id} id={row.id}>
                  {(handle) => (
                    <div className={classNames(inHeading && "pl-4")}>
                      <div className={classNames("flex items-center gap-1.5", perArea && "border-l-2 border-focus pl-1.5")} data-step-row={n}>
                        <button type="button" aria-label={`Reorder step ${n}`} className="cursor-grab text-fg-3" {...handle}>
                          <GripVertical size={14} />
                        </button>
                        <span className="w-5 text-right text-[11px] text-fg-3">{n}</span>
                        <TextInput
                          aria-label={`Step ${n}`}
                          error={bad.includes("title")}
                          maxLength={presetLimits.stepTitle}
                          placeholder="What gets done"
                          value={row.title}
                          onChange={(e) => update(row.id, { title: e.target.value })}
                          onKeyDown={(e) => onKey(e, row)}
                        />
                        <TextInput
                          aria-label={`Minutes for step ${n}`}
                          error={bad.includes("minutes")}
                          style={{ width: 64, flex: "none" }}
                          inputMode="numeric"
                          placeholder="—"
                          value={row.minutes}
                          onChange={(e) => update(row.id, { minutes: e.target.value })}
                          onKeyDown={(e) => onKey(e, row)}
                        />
                        <span className="text-fg-3">min</span>
                        <button
                          type="button"
                          className="whitespace-nowrap rounded-full hairline border-line px-2 text-[11.5px] text-fg-2"
                          title={chipTip}
                          onClick={() => update(row.id, { billing: billingCycle[String(row.billing) as "null"] })}
                        >
                          {billingLabel(row.billing)}
                        </button>
                        {row.billing === "hourly" && (
                          <TextInput
                            aria-label="Rate/h"
                            title="Its own hourly rate; leave empty to use the board’s rate"
                            error={bad.includes("money")}
                            style={{ width: 80, flex: "none" }}
                            placeholder="Rate/h"
                            value={row.rate}
                            onChange={(e) => update(row.id, { rate: e.target.value })}
                          />
                        )}
                        {row.billing === "fixed" && (
                          <TextInput
                            aria-label="Price"
                            title="The agreed price for this extra"
                            error={bad.includes("money")}
                            style={{ width: 80, flex: "none" }}
                            placeholder="Price"
                            value={row.amount}
                            onChange={(e) => update(row.id, { amount: e.target.value })}
                          />
                        )}
                        <button
                          type="button"
                          aria-label={`Remove step ${n}`}
                          disabled={steps.length <= 1}
                          className="text-fg-3 disabled:opacity-30"
                          onClick={() => removeRow(row.id)}
                        >
                          <X size={14} />
                        </button>
                      </div>
                      {lastOfPerArea && (
                        <p className="pl-8 text-[11.5px] text-fg-3">
                          Repeated for each area named when the job is made, Kitchen, Hall and so on, and grouped by area on the board.
                        </p>
                      )}
                    </div>
                  )}
                </SortableRow>
              );
            })}
          </div>
        </SortableContext>
      </DndContext>
      <div className="flex flex-wrap items-center gap-2">
        <Button size="sm" type="button" variant="secondary" disabled={full} onClick={() => insertAfter(null, emptyStep(nextId()))}>
          Add step
        </Button>
        <Button
          size="sm"
          type="button"
          variant="ghost"
          title="A heading over the steps below it, such as a phase (Second fix) or something done per room"
          onClick={() => insertAfter(null, { type: "heading", id: nextId(), title: "", perArea: false, bundleId: null })}
        >
          Add section
        </Button>
        <BundleMenu disabled={full} onPick={addBundle} />
      </div>
      <p className="text-[12px] text-fg-3">
        {full
          ? "Up to 50 steps"
          : "Enter adds the next step, Esc takes an empty one away. Drag to reorder. Time is in minutes; leave it empty for none. A section set to “For each area” repeats its steps per area."}
      </p>
      <SwitchRow
        label="Chained steps"
        checked={form.chained}
        onChange={(v) => setForm({ ...form, chained: v })}
        title="Ending a step offers “End and start next”, so a whole job is one tap per step."
      />
      <SwitchRow
        label="Track time only"
        checked={form.timeOnly}
        onChange={(v) => setForm({ ...form, timeOnly: v })}
        title="For fixed-price work: time on these jobs is recorded for your own figures and never sent to billing."
      />
      <SwitchRow
        label="Extras need the customer’s OK"
        checked={form.extrasNeedOk}
        onChange={(v) => setForm({ ...form, extrasNeedOk: v })}
        title="On a quoted job, extras stay off the invoice until the customer agrees each one. Turn it off for trade work where extras bill as they’re worked. Each job can say otherwise."
      />
      {space && <p className="text-fg-2">This preset belongs to {space.name}.</p>}
      {errors?.form && !atField && (
        <p role="alert" className="text-danger">
          {errors.form}
        </p>
      )}
      <div className="flex justify-end gap-2">
        <Button type="button" variant="ghost" onClick={close}>
          Cancel
        </Button>
        <Button type="submit" variant="primary" loading={busy}>
          Save preset
        </Button>
      </div>
    </form>
  );
}

function BundleMenu({ disabled, onPick }: { disabled: boolean; onPick: (b: Bundle) => void }) {
  const [open, setOpen] = useState(false);
  const query = useBundles(open);
  return (
    <div className="relative">
      <Button size="sm" type="button" variant="ghost" disabled={disabled} title="Drop in a saved set of steps as a section" onClick={() => setOpen((o) => !o)}>
        Add bundle
      </Button>
      {open && (
        <div
          role="menu"
          aria-label="Bundles"
          className="absolute bottom-full z-30 mb-1 w-64 rounded-xl hairline border-line-strong bg-raised p-2 text-[12.5px] shadow-lg"
        >
          <div className="pb-1 text-[11px] font-medium text-fg-3">Bundles</div>
          {query.isLoading ? (
            <p className="text-fg-2">Loading…</p>
          ) : (query.data ?? []).length === 0 ? (
            <p className="text-fg-2">None yet. Make one under Bundles below, or “Save as bundle” on a section.</p>
          ) : (
            query.data!.map((b) => (
              <button
                key={b.id}
                type="button"
                role="menuitem"
                className="block w-full rounded px-1.5 py-1 text-left hover:bg-surface"
                onClick={() => (onPick(b), setOpen(false))}
              >
                <span className="text-fg">{b.name}</span>
                <span className="block text-[11px] text-fg-3">
                  {b.steps.length} {b.steps.length === 1 ? "step" : "steps"}
                </span>
              </button>
            ))
          )}
        </div>
      )}
    </div>
  );
}

export function BundleList({ space }: { space: Workspace | null }) {
  const query = useBundles();
  const [editing, setEditing] = useState<Bundle | "new" | null>(null);
  const may = mayAddTo(space);
  const bundles = (query.data ?? []).filter((b) => (space ? b.workspace_id === space.id : b.workspace_id === null));
  const summary = (b: Bundle) => {
    const minutes = b.steps.reduce((n, s) => n + (s.allotted_minutes ?? 0), 0);
    return `${b.steps.length} ${b.steps.length === 1 ? "step" : "steps"}${minutes > 0 ? ` · ${formatDuration(minutes * 60)} allotted` : ""}${b.description ? ` · ${b.description}` : ""}`;
  };
  const duplicate = async (b: Bundle) => {
    try {
      const copy = await getHub().createBundle({
        name: `${b.name} (copy)`,
        description: b.description,
        workspace_id: space?.id ?? null,
        steps: b.steps.map((s) => ({ title: s.title, description: s.description, mode: s.mode, allotted_minutes: s.allotted_minutes })),
      });
      await refetchBundles();
      setEditing(copy);
    } catch (e) {
      showToast("error", errorText(e));
    }
  };
  const remove = (b: Bundle) =>
    ask({
      title: `Delete “${b.name}”?`,
      body: "Presets and jobs already made with it keep their steps; they just stop counting as this bundle.",
      confirmLabel: "Delete bundle",
      danger: true,
      onConfirm: async () => {
        try {
          await getHub().deleteBundle(b.id);
          showToast("info", `“${b.name}” deleted.`);
          void refetchBundles();
        } catch (e) {
          showToast("error", errorText(e));
        }
      },
    });
  return (
    <SettingsBlock
      title="Bundles"
      hint={`A bundle is a set of steps you use in more than one preset: Tiling, Check in and travel. Make it once, drop it into any preset with “Add bundle”, and the stats can follow it wherever it appears. A variant is a copy with the times changed.${space ? ` The bundles here belong to ${space.name}.` : ""}`}
      right={
        may ? (
          <Button size="sm" onClick={() => setEditing("new")}>
            New bundle
          </Button>
        ) : undefined
      }
    >
      {bundles.length === 0 ? (
        <p className="text-[12.5px] text-fg-2">
          {may
            ? "None yet. Make one here, or use “Save as bundle” on a section in a preset."
            : `None yet. The owner of ${space!.name} has not let your role add them.`}
        </p>
      ) : (
        bundles.map((b) => (
          <div key={b.id} className="flex items-center gap-2 rounded-lg px-2 py-1.5 hover:bg-raised">
            <div className="min-w-0 flex-1">
              <div className="font-medium text-fg">{b.name}</div>
              <div className="truncate text-[12px] text-fg-3">{summary(b)}</div>
            </div>
            {may && (
              <>
                <Button size="sm" variant="ghost" title="A variant: the same steps with the times changed" onClick={() => void duplicate(b)}>
                  Duplicate
                </Button>
                <Button size="sm" variant="ghost" onClick={() => setEditing(b)}>
                  Edit
                </Button>
                <Button size="sm" variant="ghost" aria-label={`Delete ${b.name}`} onClick={() => remove(b)}>
                  <X size={14} aria-hidden />
                </Button>
              </>
            )}
          </div>
        ))
      )}
      {editing && (
        <Dialog
          open
          onClose={() => setEditing(null)}
          width={560}
          title={editing === "new" ? "New bundle" : "Edit bundle"}
          description="The steps, in order, with the time allowed for each. Changing a bundle does not change presets already made from it."
        >
          <BundleEditor bundle={editing === "new" ? null : editing} space={space} close={() => setEditing(null)} />
        </Dialog>
      )}
    </SettingsBlock>
  );
}

export function BundleEditor({ bundle, space, close }: { bundle: Bundle | null; space: Workspace | null; close: () => void }) {
  const nextId = useRef(rowIds()).current;
  const [name, setName] = useState(bundle?.name ?? "");
  const [description, setDescription] = useState(bundle?.description ?? "");
  const [rows, setRows] = useState<StepRow[]>(() =>
    bundle && bundle.steps.length > 0
      ? bundle.steps.map((s) => ({
          ...emptyStep(nextId()),
          key: s.key,
          title: s.title,
          minutes: s.allotted_minutes === null ? "" : String(s.allotted_minutes),
        }))
      : [emptyStep(nextId())],
  );
  // Rows added in this editor: Escape takes one away while it is still empty.
  const [fresh, setFresh] = useState<Set<string>>(() => new Set(bundle && bundle.steps.length > 0 ? [] : rows.map((r) => r.id)));
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 4 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  const addAfter = (at: number) => {
    const row = emptyStep(nextId());
    setFresh((f) => new Set(f).add(row.id));
    setRows((rs) => [...rs.slice(0, at), row, ...rs.slice(at)]);
  };
  const onKey = (e: React.KeyboardEvent, r: StepRow) => {
    if (e.key === "Enter") {
      e.preventDefault();
      if (r.title.trim() !== "" && rows.length < 50) addAfter(rows.indexOf(r) + 1);
    } else if (e.key === "Escape" && fresh.has(r.id) && r.title === "" && r.minutes === "" && rows.length > 1) {
      e.preventDefault();
      e.stopPropagation();
      setRows((rs) => rs.filter((x) => x.id !== r.id));
    }
  };
  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    setRows((rs) =>
      arrayMove(
        rs,
        rs.findIndex((r) => r.id === active.id),
        rs.findIndex((r) => r.id === over.id),
      ),
    );
  };
  const [error, setError] = useState<string | null>(null);
  const [bad, setBad] = useState<Set<string>>(new Set());
  const [busy, setBusy] = useState(false);
  const save = async () => {
    const counted = countedSteps(rows);
    const wrong = new Set(counted.filter((r) => r.title.trim() === "" || !bundleMinutesOk(r.minutes) || r.minutes.trim() === "0").map((r) => r.id));
    setBad(wrong);
    if (name.trim() === "") return setError("Give the bundle a name.");
    if (counted.length === 0) return setError("Add at least one step.");
    if (wrong.size > 0) return setError("Every step needs a name; minutes are 1 to 1440.");
    setError(null);
    setBusy(true);
    const known = new Set(bundle?.steps.map((s) => s.key) ?? []);
    const steps = counted.map((r) => ({
      ...(r.key && known.has(r.key) ? { key: r.key } : {}),
      title: r.title.trim(),
      allotted_minutes: r.minutes.trim() === "" ? null : Number(r.minutes),
    }));
    try {
      const body = { name: name.trim(), description: description.trim() === "" ? null : description.trim(), steps } as Parameters<
        ReturnType<typeof getHub>["createBundle"]
      >[0];
      if (bundle) await getHub().updateBundle(bundle.id, body);
      else await getHub().createBundle({ ...body, workspace_id: space?.id ?? null });
      showToast("success", `Bundle “${name.trim()}” saved.`);
      void refetchBundles();
      close();
    } catch (e) {
      showToast("error", errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <form noValidate className="space-y-3 text-[13px]" onSubmit={(e) => (e.preventDefault(), void save())}>
      <Field label="Name">
        <TextInput value={name} maxLength={120} placeholder="e.g. Tiling, or Check in and travel" onChange={(e) => setName(e.target.value)} />
      </Field>
      <Field label="Description (optional)">
        <TextInput value={description} maxLength={2000} placeholder="What this covers" onChange={(e) => setDescription(e.target.value)} />
      </Field>
      <div className="text-[12px] font-medium text-fg-3">Steps · {rows.length}</div>
      <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
        <SortableContext items={rows.map((r) => r.id)} strategy={verticalListSortingStrategy}>
          <div className="space-y-1">
            {rows.map((r, i) => (
              <SortableRow key={r.id} id={r.id}>
                {(handle) => (
                  <div className="flex items-center gap-1.5">
                    <button type="button" aria-label={`Reorder step ${i + 1}`} className="cursor-grab text-fg-3" {...handle}>
                      <GripVertical size={14} />
                    </button>
                    <span className="w-5 text-right text-[11px] text-fg-3">{i + 1}</span>
                    <TextInput
                      aria-label={`Step ${i + 1}`}
                      error={bad.has(r.id)}
                      value={r.title}
                      maxLength={120}
                      placeholder="What gets done"
                      onChange={(e) => setRows(rows.map((x) => (x.id === r.id ? { ...x, title: e.target.value } : x)))}
                      onKeyDown={(e) => onKey(e, r)}
                    />
                    <TextInput
                      aria-label={`Minutes for step ${i + 1}`}
                      error={bad.has(r.id)}
                      style={{ width: 64, flex: "none" }}
                      placeholder="—"
                      value={r.minutes}
                      onChange={(e) => setRows(rows.map((x) => (x.id === r.id ? { ...x, minutes: e.target.value } : x)))}
                      onKeyDown={(e) => onKey(e, r)}
                    />
                    <span className="text-fg-3">min</span>
                    <button
                      type="button"
                      aria-label={`Remove step ${i + 1}`}
                      disabled={rows.length <= 1}
                      className="text-fg-3 disabled:opacity-30"
                      onClick={() => setRows(rows.filter((x) => x.id !== r.id))}
                    >
                      <X size={14} />
                    </button>
                  </div>
                )}
              </SortableRow>
            ))}
          </div>
        </SortableContext>
      </DndContext>
      <Button size="sm" type="button" variant="secondary" disabled={rows.length >= 50} onClick={() => addAfter(rows.length)}>
        Add step
      </Button>
      <p className="text-[12px] text-fg-3">Enter adds the next step, Esc takes an empty one away. Drag to reorder.</p>
      {error && (
        <p role="alert" className="text-danger">
          {error}
        </p>
      )}
      <div className="flex justify-end gap-2">
        <Button type="button" variant="ghost" onClick={close}>
          Cancel
        </Button>
        <Button type="submit" variant="primary" loading={busy}>
          {bundle ? "Save bundle" : "Create bundle"}
        </Button>
      </div>
    </form>
  );
}
