// The preset editor's rows and the body it saves, the areas of a new job, and the checks of the
// new-board dialog. Pure: no React, no clock.
import type { Preset, PresetFields, PresetStepBody, TimerMode } from "../../core/hub/records.ts";

export const presetLimits = { steps: 50, areas: 20, name: 80, description: 200, stepTitle: 120, minutes: 1440 } as const;

export type StepRow = {
  type: "step";
  id: string;
  key?: string;
  title: string;
  minutes: string;
  description: string | null;
  mode: TimerMode | null;
  bundleId: number | null;
  billing: "hourly" | "fixed" | null;
  rate: string;
  amount: string;
};
export type HeadingRow = { type: "heading"; id: string; title: string; perArea: boolean; bundleId: number | null };
export type Row = StepRow | HeadingRow;

/** New rows' ids, "new-<n>" from one counter. */
export function rowIds(start = 1): () => string {
  let n = start;
  return () => `new-${n++}`;
}

export const emptyStep = (id: string): StepRow => ({
  type: "step",
  id,
  title: "",
  minutes: "",
  description: null,
  mode: null,
  bundleId: null,
  billing: null,
  rate: "",
  amount: "",
});

const money = (n: number | null) => (n === null || n === undefined ? "" : String(n));

/**
 * The editor's rows from a stored preset: a heading before a step whose section differs from the
 * previous one (or, in a named section, whose per-area choice differs); an empty heading when the
 * section becomes null after a named one. A new preset starts with one empty step.
 */
export function rowsFromPreset(preset: Pick<Preset, "steps"> | null, nextId: () => string): Row[] {
  if (!preset || preset.steps.length === 0) return [emptyStep(nextId())];
  const rows: Row[] = [];
  let section: string | null = null;
  let perArea = false;
  for (const s of preset.steps) {
    const changed = s.section !== section || (s.section !== null && s.per_area !== perArea);
    if (changed && (s.section !== null || section !== null)) {
      rows.push({ type: "heading", id: nextId(), title: s.section ?? "", perArea: s.section !== null && s.per_area, bundleId: s.bundle_id });
    }
    section = s.section;
    perArea = s.per_area;
    rows.push({
      type: "step",
      id: nextId(),
      key: s.key,
      title: s.title,
      minutes: s.allotted_minutes === null ? "" : String(s.allotted_minutes),
      description: s.description,
      mode: s.mode,
      bundleId: s.bundle_id,
      billing: s.billing,
      rate: money(s.billing_rate),
      amount: money(s.billing_amount),
    });
  }
  return rows;
}

/** Steps that count: step rows with a name or minutes. */
export const countedSteps = (rows: readonly Row[]): StepRow[] =>
  rows.filter((r): r is StepRow => r.type === "step" && (r.title.trim() !== "" || r.minutes.trim() !== ""));

/** The text of an areas field: split at line breaks and commas, trimmed, blanks dropped. */
export const splitAreas = (text: string): string[] =>
  text
    .split(/[\n,]/)
    .map((a) => a.trim())
    .filter((a) => a !== "");

const wholeMinutes = (text: string): boolean => /^\d+$/.test(text.trim()) && Number(text) >= 1 && Number(text) <= presetLimits.minutes;
const priceText = (text: string): boolean => text.trim() === "" || (Number.isFinite(Number(text)) && Number(text) >= 0);

export type PresetForm = {
  name: string;
  description: string;
  quote: string;
  areas: string;
  chained: boolean;
  timeOnly: boolean;
  extrasNeedOk: boolean;
};

export type PresetErrors = {
  form: string | null;
  fields: Partial<Record<"name" | "quote" | "steps", true>>;
  rows: Record<string, Array<"title" | "minutes" | "money">>;
};

export const presetTexts = {
  name: "Give the preset a name.",
  quote: "A price, or empty for none.",
  noSteps: "Add at least one step.",
  stepName: "Every step needs a name.",
  minutes: "Time is in minutes, 1–1440, or empty for none.",
  money: "A rate or an amount is a price, or empty.",
} as const;

/** Checks in the editor's order: the name, the quote, a counted step, then each step's fields. */
export function checkPreset(form: PresetForm, rows: readonly Row[]): PresetErrors {
  const errors: PresetErrors = { form: null, fields: {}, rows: {} };
  for (const r of countedSteps(rows)) {
    const bad: Array<"title" | "minutes" | "money"> = [];
    if (r.title.trim() === "") bad.push("title");
    if (r.minutes.trim() !== "" && !wholeMinutes(r.minutes)) bad.push("minutes");
    const price = r.billing === "hourly" ? r.rate : r.billing === "fixed" ? r.amount : "";
    if (!priceText(price)) bad.push("money");
    if (bad.length > 0) errors.rows[r.id] = bad;
  }
  const all = Object.values(errors.rows).flat();
  if (form.name.trim() === "") {
    errors.form = presetTexts.name;
    errors.fields.name = true;
  } else if (!priceText(form.quote)) {
    errors.form = presetTexts.quote;
    errors.fields.quote = true;
  } else if (countedSteps(rows).length === 0) {
    errors.form = presetTexts.noSteps;
    errors.fields.steps = true;
  } else if (all.includes("title")) errors.form = presetTexts.stepName;
  else if (all.includes("minutes")) errors.form = presetTexts.minutes;
  else if (all.includes("money")) errors.form = presetTexts.money;
  return errors;
}

/** The per-area heading titles of the rows, in row order, once each. */
export function perAreaSections(rows: readonly Row[]): string[] {
  const out: string[] = [];
  for (const r of rows) if (r.type === "heading" && r.perArea && r.title.trim() !== "" && !out.includes(r.title.trim())) out.push(r.title.trim());
  return out;
}

/** The body a checked form saves. */
export function presetBody(form: PresetForm, rows: readonly Row[], stored: Pick<Preset, "usual_areas"> | null): PresetFields {
  const sections = perAreaSections(rows);
  const names = splitAreas(form.areas).slice(0, presetLimits.areas);
  const usual = names.map((name) => {
    const had = stored?.usual_areas.find((a) => a.name === name)?.sections.filter((s) => sections.includes(s));
    return { name, sections: had && had.length > 0 ? had : sections };
  });
  const steps: PresetStepBody[] = [];
  const counted = new Set(countedSteps(rows).map((r) => r.id));
  let section: string | null = null;
  let perArea = false;
  for (const r of rows) {
    if (r.type === "heading") {
      section = r.title.trim() === "" ? null : r.title.trim();
      perArea = section !== null && r.perArea;
      continue;
    }
    if (!counted.has(r.id)) continue;
    steps.push({
      ...(r.key ? { key: r.key } : {}),
      title: r.title.trim(),
      description: r.description,
      mode: r.mode,
      allotted_minutes: r.minutes.trim() === "" ? null : Number(r.minutes),
      section,
      per_area: perArea,
      bundle_id: r.bundleId,
      billing: r.billing,
      billing_rate: r.billing === "hourly" && r.rate.trim() !== "" ? Number(r.rate) : null,
      billing_amount: r.billing === "fixed" && r.amount.trim() !== "" ? Number(r.amount) : null,
    });
  }
  const quote = form.quote.trim() === "" ? null : Number(form.quote);
  return {
    name: form.name.trim(),
    description: form.description.trim() === "" ? null : form.description.trim(),
    chained: form.chained,
    time_only: form.timeOnly,
    quote,
    extras_need_ok: form.extrasNeedOk,
    usual_areas: usual.length > 0 ? usual : null,
    steps,
  };
}

/** The steps a Duplicate sends: every field that makes the preset, keys only on bundle steps. */
export function duplicateSteps(preset: Pick<Preset, "steps">): PresetStepBody[] {
  return preset.steps.map(({ key, ...s }) => ({ ...s, ...(s.bundle_id !== null ? { key } : {}) }));
}

/** A bundle step's minutes: digits only, 1 to 1440, or blank. */
export const bundleMinutesOk = (text: string): boolean => text.trim() === "" || wholeMinutes(text);

/** The summary line of a preset: steps, allotted time, per area, jobs made, description. */
export function presetSummary(preset: Pick<Preset, "steps" | "has_areas" | "jobs_count" | "description">, formatDuration: (s: number) => string): string {
  const n = preset.steps.length;
  const minutes = preset.steps.reduce((sum, s) => sum + (s.allotted_minutes ?? 0), 0);
  const parts = [`${n} ${n === 1 ? "step" : "steps"}${minutes > 0 ? ` · ${formatDuration(minutes * 60)} allotted` : ""}`];
  if (preset.has_areas) parts.push("per area");
  if (preset.jobs_count > 0) parts.push(`${preset.jobs_count} ${preset.jobs_count === 1 ? "job made" : "jobs made"}`);
  if (preset.description) parts.push(preset.description);
  return parts.join(" · ");
}

// ---- The new job's areas -------------------------------------------------------------------------

/** The titles of the preset's per-area sections, once each, in the preset's order. */
export function presetAreaSections(preset: Pick<Preset, "steps">): string[] {
  const out: string[] = [];
  for (const s of preset.steps) if (s.per_area && s.section && !out.includes(s.section)) out.push(s.section);
  return out;
}

/** The sections an area starts with: those stored for its name in the preset's usual areas, else all. */
export function startingSections(preset: Pick<Preset, "steps" | "usual_areas">, area: string): string[] {
  const all = presetAreaSections(preset);
  const stored = preset.usual_areas.find((a) => a.name === area)?.sections.filter((s) => all.includes(s));
  return stored && stored.length > 0 ? all.filter((s) => stored.includes(s)) : all;
}

/** Taps a section chip: a chosen one leaves; a left-out one goes back in its place in the preset's order. */
export function toggleSection(all: readonly string[], chosen: readonly string[], section: string): string[] {
  return chosen.includes(section) ? chosen.filter((s) => s !== section) : all.filter((s) => s === section || chosen.includes(s));
}

/** The areas as sent: the name alone for an area that gets every section, else {name, sections}. */
export function areasBody(
  all: readonly string[],
  areas: readonly { name: string; sections: readonly string[] }[],
): Array<string | { name: string; sections: string[] }> {
  return areas.map((a) => (a.sections.length === all.length ? a.name : { name: a.name, sections: [...a.sections] }));
}

/** How many steps a job from the preset lays out for these areas. */
export function laidOutCount(preset: Pick<Preset, "steps">, areas: readonly { sections: readonly string[] }[]): number {
  const once = preset.steps.filter((s) => !(s.per_area && s.section)).length;
  const per = (section: string) => preset.steps.filter((s) => s.per_area && s.section === section).length;
  return once + areas.reduce((n, a) => n + a.sections.reduce((m, s) => m + per(s), 0), 0);
}

// ---- The new-board dialog's checks ----------------------------------------------------------------

export type NewKind = "blank" | "job" | "preset";
export type NewBoardInput = {
  kind: NewKind;
  name: string;
  word: "board" | "list" | "job";
  presetId: number | null;
  hasAreas: boolean;
  areas: string;
  quote: string;
  locations: number | null;
  location: string | null;
  provider: string | null;
};
export type NewBoardField = "name" | "preset" | "quote" | "areas" | "location";

/** The dialog's checks, in order: each failing field with its message. */
export function newBoardChecks(input: NewBoardInput): Partial<Record<NewBoardField, string>> {
  const errors: Partial<Record<NewBoardField, string>> = {};
  if (input.name.trim() === "") errors.name = `Give the ${input.word} a name.`;
  if (input.kind === "preset" && input.presetId === null) errors.preset = "Pick the preset this job follows.";
  if (input.kind !== "blank" && !priceText(input.quote)) errors.quote = "A price, or empty for none.";
  if (input.kind === "preset" && input.hasAreas) {
    const n = splitAreas(input.areas).length;
    if (n === 0) errors.areas = "Name at least one area.";
    else if (n > presetLimits.areas) errors.areas = "Up to 20 areas.";
  }
  if (input.kind === "blank" && input.locations !== null && input.locations > 1 && input.location === null) {
    errors.location =
      input.provider === "trello" ? "Choose a workspace." : input.provider === "clickup" ? "Choose a Space or folder." : "Choose where it goes.";
  }
  return errors;
}
