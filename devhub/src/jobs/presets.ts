// Presets and bundles on the stand-in hub: the steps of jobs done again and again, scoped to the
// personal space or a team space, with built-in presets every user sees. A preset is laid out as
// the native tasks of a new job board; partial saves merge steps by their `key`.
import { randomBytes } from "node:crypto";
import type { Bundle, BundleStep, Preset, PresetStep } from "../../../ui/core/hub/records.ts";
import { parseJson, tablesOnFirstUse, type Db } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { forbidden, invalid, notFound } from "../core/http.ts";
import { spaceFor } from "../spaces/spaces.ts";
import { seesPrices } from "../boards/prices.ts";
import { jobTables, readMoney } from "./jobs.ts";

const schema = `
CREATE TABLE IF NOT EXISTS presets (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER REFERENCES users(id) ON DELETE CASCADE,
  workspace_id INTEGER REFERENCES workspaces(id) ON DELETE CASCADE,
  builtin INTEGER NOT NULL DEFAULT 0,
  record TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS bundles (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  workspace_id INTEGER REFERENCES workspaces(id) ON DELETE CASCADE,
  record TEXT NOT NULL
);
`;

export const presetLimits = { steps: 50, areas: 20, name: 80, description: 200, stepTitle: 120, bundleName: 120, bundleDescription: 2000 } as const;

type PresetRecord = Pick<Preset, "name" | "description" | "chained" | "time_only" | "quote" | "extras_need_ok" | "usual_areas" | "steps">;

type PresetRow = { id: number; user_id: number | null; workspace_id: number | null; builtin: number; record: string };
type BundleRow = { id: number; user_id: number; workspace_id: number | null; record: string };

const newKey = () => `s${randomBytes(6).toString("hex")}`;

const step = (title: string, minutes: number | null, extra: Partial<PresetStep> = {}): PresetStep => ({
  key: newKey(),
  title,
  description: null,
  mode: null,
  allotted_minutes: minutes,
  section: null,
  per_area: false,
  bundle_id: null,
  billing: null,
  billing_rate: null,
  billing_amount: null,
  ...extra,
});

/** The presets every user sees; one lays a section out per area. */
function builtins(): PresetRecord[] {
  const base = { description: null, chained: true, time_only: false, quote: null, extras_need_ok: true };
  return [
    {
      ...base,
      name: "Replace a toilet",
      description: "Swap an old toilet for a new one",
      steps: [step("Isolate and drain", 15), step("Remove the old toilet", 30), step("Fit the new toilet", 60), step("Test and clean up", 15)],
      usual_areas: [],
    },
    {
      ...base,
      name: "Repaint rooms",
      description: "Walls and woodwork, room by room",
      steps: [
        step("Check in and protect floors", 20),
        step("Strip", 60, { section: "Each room", per_area: true }),
        step("Fill and sand", 45, { section: "Each room", per_area: true }),
        step("Paint", 120, { section: "Each room", per_area: true }),
        step("Clean up and hand over", 30),
      ],
      usual_areas: [
        { name: "Kitchen", sections: ["Each room"] },
        { name: "Hall", sections: ["Each room"] },
      ],
    },
  ];
}

const tables = tablesOnFirstUse((db) => {
  db.exec(schema);
  const have = db.prepare("SELECT COUNT(*) AS n FROM presets WHERE builtin = 1").get() as { n: number };
  if (have.n === 0) {
    const add = db.prepare("INSERT INTO presets (user_id, workspace_id, builtin, record) VALUES (NULL, NULL, 1, ?)");
    for (const p of builtins()) add.run(JSON.stringify(p));
  }
});

export function presetTables(hub: Hub): Db {
  return tables(jobTables(hub));
}

// ---- Who may see and change what ------------------------------------------------------------

function roleOf(hub: Hub, workspaceId: number, userId: number): string | null {
  const row = hub.db.prepare("SELECT role FROM workspace_members WHERE workspace_id = ? AND user_id = ?").get(workspaceId, userId) as
    { role: string } | undefined;
  return row?.role ?? null;
}

function canSee(hub: Hub, row: { user_id: number | null; workspace_id: number | null; builtin?: number }, userId: number): boolean {
  if (row.builtin) return true;
  if (row.workspace_id !== null) return roleOf(hub, row.workspace_id, userId) !== null;
  return row.user_id === userId;
}

function canEdit(hub: Hub, row: { user_id: number | null; workspace_id: number | null; builtin?: number }, userId: number): boolean {
  if (row.builtin) return false;
  if (row.workspace_id !== null) {
    const role = roleOf(hub, row.workspace_id, userId);
    return role === "owner" || role === "manager";
  }
  return row.user_id === userId;
}

/** Whether a preset's prices are kept from the user (the rule is `seesPrices`): its maker's, shown in its space. */
function hidesPrices(hub: Hub, row: Pick<PresetRow, "user_id" | "workspace_id">, userId: number): boolean {
  return !seesPrices(hub, userId, { ownerId: row.user_id, workspaceId: row.workspace_id });
}

// ---- Presets --------------------------------------------------------------------------------

function presetJson(hub: Hub, row: PresetRow, userId: number): Preset {
  const r = parseJson<PresetRecord>(row.record, {} as PresetRecord);
  const hidden = hidesPrices(hub, row, userId);
  const jobs = (jobTables(hub).prepare("SELECT COUNT(*) AS n FROM jobs WHERE json_extract(record, '$.preset_id') = ?").get(row.id) as { n: number }).n;
  return {
    id: row.id,
    name: r.name,
    description: r.description ?? null,
    builtin: row.builtin === 1,
    workspace_id: row.workspace_id,
    can_edit: canEdit(hub, row, userId),
    jobs_count: jobs,
    chained: r.chained,
    time_only: r.time_only,
    quote: hidden ? null : r.quote,
    extras_need_ok: r.extras_need_ok,
    prices_hidden: hidden,
    has_areas: r.steps.some((s) => s.per_area && s.section),
    usual_areas: r.usual_areas ?? [],
    steps: r.steps.map((s) => (hidden ? { ...s, billing_rate: null, billing_amount: null } : s)),
  };
}

export function listPresets(hub: Hub, userId: number): Preset[] {
  const rows = presetTables(hub).prepare("SELECT * FROM presets ORDER BY builtin DESC, id").all() as PresetRow[];
  return rows.filter((r) => canSee(hub, r, userId)).map((r) => presetJson(hub, r, userId));
}

function presetRow(hub: Hub, userId: number, id: string | number): PresetRow {
  const n = Number(id);
  const row = Number.isInteger(n) ? (presetTables(hub).prepare("SELECT * FROM presets WHERE id = ?").get(n) as PresetRow | undefined) : undefined;
  if (!row || !canSee(hub, row, userId)) throw notFound("That preset doesn't exist.");
  return row;
}

export function findPreset(hub: Hub, userId: number, id: string | number): Preset {
  return presetJson(hub, presetRow(hub, userId, id), userId);
}

const trimmed = (v: unknown) => (typeof v === "string" ? v.trim() : "");

/** Reads a preset body; on a partial save the stored record fills what is not sent, steps merged by key. */
function readPreset(f: Record<string, unknown>, stored: PresetRecord | null): PresetRecord {
  const errors: Record<string, string> = {};
  const out: PresetRecord = stored
    ? { ...stored }
    : { name: "", description: null, chained: true, time_only: false, quote: null, extras_need_ok: true, usual_areas: [], steps: [] };
  if ("name" in f || !stored) {
    const name = trimmed(f.name);
    if (name === "" || name.length > presetLimits.name) errors.name = `Give the preset a name of at most ${presetLimits.name} characters.`;
    out.name = name;
  }
  if ("description" in f) {
    const d = f.description === null ? "" : trimmed(f.description);
    if (d.length > presetLimits.description) errors.description = `A description is at most ${presetLimits.description} characters.`;
    out.description = d === "" ? null : d;
  }
  for (const key of ["chained", "time_only", "extras_need_ok"] as const) {
    if (!(key in f)) continue;
    if (typeof f[key] !== "boolean") errors[key] = "Send true or false.";
    else out[key] = f[key] as boolean;
  }
  if ("quote" in f) {
    const q = readMoney(f.quote);
    if (q === undefined) errors.quote = "A price, or empty for none.";
    else out.quote = q;
  }
  if ("steps" in f) {
    if (!Array.isArray(f.steps)) errors.steps = "Send the steps as a list.";
    else if (f.steps.length === 0) errors.steps = "Add at least one step.";
    else if (f.steps.length > presetLimits.steps) errors.steps = `A preset has at most ${presetLimits.steps} steps.`;
    else {
      const old = new Map((stored?.steps ?? []).map((s) => [s.key, s]));
      const used = new Set<string>();
      out.steps = f.steps.map((raw, i) => {
        const s = (raw ?? {}) as Record<string, unknown>;
        const key = typeof s.key === "string" && s.key !== "" && !used.has(s.key) ? s.key : newKey();
        used.add(key);
        const base = old.get(key) ?? step("", null, { key });
        const merged: PresetStep = { ...base };
        const title = "title" in s ? trimmed(s.title) : base.title;
        if (title === "" || title.length > presetLimits.stepTitle)
          errors[`steps.${i}.title`] = `Every step needs a name of at most ${presetLimits.stepTitle} characters.`;
        merged.title = title;
        if ("allotted_minutes" in s) {
          const m = s.allotted_minutes;
          if (m !== null && !(typeof m === "number" && Number.isInteger(m) && m >= 1 && m <= 1440))
            errors[`steps.${i}.allotted_minutes`] = "Time is in minutes, 1–1440, or empty for none.";
          else merged.allotted_minutes = m as number | null;
        }
        if ("description" in s) merged.description = typeof s.description === "string" ? s.description.slice(0, 2000) : null;
        if ("mode" in s) merged.mode = typeof s.mode === "string" ? (s.mode as PresetStep["mode"]) : null;
        if ("section" in s) {
          const sec = s.section === null ? "" : trimmed(s.section);
          if (sec.length > presetLimits.name) errors[`steps.${i}.section`] = `A section name is at most ${presetLimits.name} characters.`;
          merged.section = sec === "" ? null : sec;
        }
        if ("per_area" in s) merged.per_area = s.per_area === true && merged.section !== null;
        if ("bundle_id" in s) merged.bundle_id = typeof s.bundle_id === "number" && Number.isInteger(s.bundle_id) ? s.bundle_id : null;
        if ("billing" in s) {
          if (s.billing !== null && s.billing !== "hourly" && s.billing !== "fixed") errors[`steps.${i}.billing`] = "Pick in quote, hourly or fixed.";
          else merged.billing = s.billing as PresetStep["billing"];
        }
        for (const k of ["billing_rate", "billing_amount"] as const) {
          if (!(k in s)) continue;
          const v = readMoney(s[k]);
          if (v === undefined) errors[`steps.${i}.${k}`] = "A rate or an amount is a price, or empty.";
          else merged[k] = v;
        }
        if (merged.billing !== "hourly") merged.billing_rate = null;
        if (merged.billing !== "fixed") merged.billing_amount = null;
        return merged;
      });
    }
  }
  if ("usual_areas" in f) {
    const areas = f.usual_areas;
    if (areas === null) out.usual_areas = [];
    else if (!Array.isArray(areas)) errors.usual_areas = "Send the areas as a list.";
    else if (areas.length > presetLimits.areas) errors.usual_areas = `Up to ${presetLimits.areas} areas.`;
    else {
      out.usual_areas = areas.map((a) => {
        const area = (a ?? {}) as Record<string, unknown>;
        const name = trimmed(area.name);
        if (name === "" || name.length > presetLimits.name) errors.usual_areas = "Every area needs a name of at most 80 characters.";
        const sections = Array.isArray(area.sections) ? area.sections.filter((x): x is string => typeof x === "string") : [];
        return { name, sections };
      });
    }
  }
  if (Object.keys(errors).length > 0) throw invalid(errors);
  return out;
}

export function createPreset(hub: Hub, userId: number, f: Record<string, unknown>): Preset {
  const record = readPreset(f, null);
  if (record.steps.length === 0) throw invalid({ steps: "Add at least one step." });
  const space = spaceFor(hub, userId, f.workspace_id);
  const id = Number(
    presetTables(hub).prepare("INSERT INTO presets (user_id, workspace_id, builtin, record) VALUES (?, ?, 0, ?)").run(userId, space, JSON.stringify(record))
      .lastInsertRowid,
  );
  return findPreset(hub, userId, id);
}

export function updatePreset(hub: Hub, userId: number, id: string, f: Record<string, unknown>): Preset {
  const row = presetRow(hub, userId, id);
  if (!canEdit(hub, row, userId)) throw forbidden("Only the owner or a manager can change this preset.");
  if (hidesPrices(hub, row, userId) && "quote" in f) throw forbidden("The space’s owner keeps prices to themselves.");
  const record = readPreset(f, parseJson<PresetRecord>(row.record, {} as PresetRecord));
  presetTables(hub).prepare("UPDATE presets SET record = ? WHERE id = ?").run(JSON.stringify(record), row.id);
  return findPreset(hub, userId, row.id);
}

export function deletePreset(hub: Hub, userId: number, id: string): void {
  const row = presetRow(hub, userId, id);
  if (!canEdit(hub, row, userId)) throw forbidden("Only the owner or a manager can delete this preset.");
  presetTables(hub).prepare("DELETE FROM presets WHERE id = ?").run(row.id);
}

export function presetRecordOf(hub: Hub, userId: number, id: string | number): { row: PresetRow; record: PresetRecord } {
  const row = presetRow(hub, userId, id);
  return { row, record: parseJson<PresetRecord>(row.record, {} as PresetRecord) };
}

// ---- Laying a preset out ----------------------------------------------------------------------

export type LaidStep = { step: PresetStep; title: string; area: string | null; section: string | null };

/**
 * The cards of a job from a preset: steps outside per-area sections once, in order; at the place of
 * the first per-area step, for each area the steps of the sections it gets ("Strip · Kitchen").
 */
export function layOut(steps: PresetStep[], areas: { name: string; sections: string[] | null }[]): LaidStep[] {
  const perArea = steps.filter((s) => s.per_area && s.section);
  const out: LaidStep[] = [];
  let placed = false;
  for (const s of steps) {
    if (!(s.per_area && s.section)) {
      out.push({ step: s, title: s.title, area: null, section: s.section });
      continue;
    }
    if (placed) continue;
    placed = true;
    for (const area of areas) {
      for (const p of perArea) {
        if (area.sections !== null && !area.sections.includes(p.section!)) continue;
        out.push({ step: p, title: `${p.title} · ${area.name}`, area: area.name, section: area.name });
      }
    }
  }
  return out;
}

/** The areas of a create-job body, checked: names or {name, sections}; at most 20. */
export function readAreas(value: unknown, sectionTitles: string[]): { name: string; sections: string[] | null }[] {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value)) throw invalid({ areas: "Send the areas as a list." });
  if (value.length > presetLimits.areas) throw invalid({ areas: `Up to ${presetLimits.areas} areas.` });
  return value.map((a) => {
    const named = typeof a === "string" ? { name: a } : ((a ?? {}) as Record<string, unknown>);
    const name = trimmed(named.name);
    if (name === "" || name.length > presetLimits.name) throw invalid({ areas: "Every area needs a name of at most 80 characters." });
    if (!Array.isArray(named.sections)) return { name, sections: null };
    const sections = named.sections.filter((x): x is string => typeof x === "string" && sectionTitles.includes(x));
    return { name, sections };
  });
}

// ---- Bundles --------------------------------------------------------------------------------

function bundleJson(row: BundleRow): Bundle {
  const r = parseJson<Omit<Bundle, "id" | "workspace_id">>(row.record, { name: "", description: null, steps: [] });
  return { id: row.id, name: r.name, description: r.description ?? null, workspace_id: row.workspace_id, steps: r.steps };
}

export function listBundles(hub: Hub, userId: number): Bundle[] {
  const rows = presetTables(hub).prepare("SELECT * FROM bundles ORDER BY id").all() as BundleRow[];
  return rows.filter((r) => canSee(hub, r, userId)).map(bundleJson);
}

function bundleRow(hub: Hub, userId: number, id: string): BundleRow {
  const n = Number(id);
  const row = Number.isInteger(n) ? (presetTables(hub).prepare("SELECT * FROM bundles WHERE id = ?").get(n) as BundleRow | undefined) : undefined;
  if (!row || !canSee(hub, row, userId)) throw notFound("That bundle doesn't exist.");
  return row;
}

function readBundle(f: Record<string, unknown>, stored: Bundle | null): Omit<Bundle, "id" | "workspace_id"> {
  const errors: Record<string, string> = {};
  const out = stored
    ? { name: stored.name, description: stored.description, steps: stored.steps }
    : { name: "", description: null as string | null, steps: [] as BundleStep[] };
  if ("name" in f || !stored) {
    out.name = trimmed(f.name);
    if (out.name === "" || out.name.length > presetLimits.bundleName) errors.name = `Give the bundle a name of at most ${presetLimits.bundleName} characters.`;
  }
  if ("description" in f) {
    const d = f.description === null ? "" : trimmed(f.description);
    if (d.length > presetLimits.bundleDescription) errors.description = "A description is at most 2,000 characters.";
    out.description = d === "" ? null : d;
  }
  if ("steps" in f || !stored) {
    if (!Array.isArray(f.steps) || f.steps.length === 0) errors.steps = "Add at least one step.";
    else if (f.steps.length > presetLimits.steps) errors.steps = `A bundle has at most ${presetLimits.steps} steps.`;
    else {
      const old = new Map((stored?.steps ?? []).map((s) => [s.key, s]));
      out.steps = f.steps.map((raw) => {
        const s = (raw ?? {}) as Record<string, unknown>;
        const key = typeof s.key === "string" && old.has(s.key) ? s.key : newKey();
        const base = old.get(key);
        const title = trimmed(s.title);
        const m = s.allotted_minutes ?? null;
        if (title === "" || title.length > presetLimits.stepTitle || (m !== null && !(typeof m === "number" && Number.isInteger(m) && m >= 1 && m <= 1440))) {
          errors.steps = "Every step needs a name; minutes are 1 to 1440.";
        }
        return {
          key,
          title,
          description: "description" in s ? (typeof s.description === "string" ? s.description : null) : (base?.description ?? null),
          mode: "mode" in s ? ((s.mode as BundleStep["mode"]) ?? null) : (base?.mode ?? null),
          allotted_minutes: m as number | null,
        };
      });
    }
  }
  if (Object.keys(errors).length > 0) throw invalid(errors);
  return out;
}

export function createBundle(hub: Hub, userId: number, f: Record<string, unknown>): Bundle {
  const record = readBundle(f, null);
  const space = spaceFor(hub, userId, f.workspace_id);
  const id = Number(
    presetTables(hub).prepare("INSERT INTO bundles (user_id, workspace_id, record) VALUES (?, ?, ?)").run(userId, space, JSON.stringify(record))
      .lastInsertRowid,
  );
  return bundleJson(presetTables(hub).prepare("SELECT * FROM bundles WHERE id = ?").get(id) as BundleRow);
}

export function updateBundle(hub: Hub, userId: number, id: string, f: Record<string, unknown>): Bundle {
  const row = bundleRow(hub, userId, id);
  if (!canEdit(hub, row, userId)) throw forbidden("Only the owner or a manager can change this bundle.");
  const record = readBundle(f, bundleJson(row));
  presetTables(hub).prepare("UPDATE bundles SET record = ? WHERE id = ?").run(JSON.stringify(record), row.id);
  return bundleJson({ ...row, record: JSON.stringify(record) });
}

export function deleteBundle(hub: Hub, userId: number, id: string): void {
  const row = bundleRow(hub, userId, id);
  if (!canEdit(hub, row, userId)) throw forbidden("Only the owner or a manager can delete this bundle.");
  presetTables(hub).prepare("DELETE FROM bundles WHERE id = ?").run(row.id);
}

// ---- quote advice ---------------------------------------------------------------------------------

export type QuoteNudge = { direction: "under" | "over"; suggested_quote: number; usual_seconds: number; effective_hourly_rate: number; rate: number };

/** How far the usual quote may pay from the user's rate, either way, before the history says so. */
export const nudgeMargin = 0.15;

/**
 * Advice on a preset's usual quote: what the quote pays per usual hour against the user's rate. More
 * than the margin under or over gives the quote the usual time is worth at that rate, to a whole
 * amount; no quote, no usual time, no rate or hidden prices give none.
 */
export function quoteNudge(quote: number | null, usualSeconds: number | null, rate: number | null | undefined, hidden: boolean): QuoteNudge | null {
  if (hidden || quote === null || quote <= 0 || usualSeconds === null || usualSeconds < 60 || !rate || rate <= 0) return null;
  const hours = usualSeconds / 3600;
  const effective = Math.round((quote / hours) * 100) / 100;
  const direction = effective < rate * (1 - nudgeMargin) ? "under" : effective > rate * (1 + nudgeMargin) ? "over" : null;
  if (direction === null) return null;
  return { direction, suggested_quote: Math.round(hours * rate), usual_seconds: usualSeconds, effective_hourly_rate: effective, rate };
}
