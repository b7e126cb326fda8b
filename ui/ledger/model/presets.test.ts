import type { Preset, PresetStep } from "../../core/hub/records.ts";
import {
  areasBody,
  bundleMinutesOk,
  checkPreset,
  duplicateSteps,
  laidOutCount,
  newBoardChecks,
  presetBody,
  rowIds,
  rowsFromPreset,
  splitAreas,
  startingSections,
  toggleSection,
  type NewBoardInput,
  type PresetForm,
  type Row,
  type StepRow,
} from "./presets.ts";

const s = (title: string, over: Partial<PresetStep> = {}): PresetStep => ({
  key: `k-${title}`,
  title,
  description: null,
  mode: null,
  allotted_minutes: 10,
  section: null,
  per_area: false,
  bundle_id: null,
  billing: null,
  billing_rate: null,
  billing_amount: null,
  ...over,
});
const shape = (rows: Row[]) => rows.map((r) => (r.type === "heading" ? `# ${r.title}${r.perArea ? " (per area)" : ""}` : r.title));

describe("rowsFromPreset", () => {
  it.each<[string, PresetStep[], string[]]>([
    ["plain steps need no heading", [s("a"), s("b")], ["a", "b"]],
    ["a section gets its heading", [s("a"), s("b", { section: "Second fix" }), s("c", { section: "Second fix" })], ["a", "# Second fix", "b", "c"]],
    [
      "a per-area run of the same section is a heading of its own",
      [s("a", { section: "Rooms" }), s("b", { section: "Rooms", per_area: true })],
      ["# Rooms", "a", "# Rooms (per area)", "b"],
    ],
    ["back to no section after a named one: an empty heading", [s("a", { section: "Prep" }), s("b")], ["# Prep", "a", "# ", "b"]],
  ])("%s", (_name, steps, expected) => {
    expect(shape(rowsFromPreset({ steps }, rowIds()))).toEqual(expected);
  });

  it("starts a new preset with one empty step", () => {
    expect(rowsFromPreset(null, rowIds())).toEqual([expect.objectContaining({ type: "step", id: "new-1", title: "" })]);
  });
});

const form = (over: Partial<PresetForm> = {}): PresetForm => ({
  name: "Tiling",
  description: "",
  quote: "",
  areas: "",
  chained: true,
  timeOnly: false,
  extrasNeedOk: true,
  ...over,
});
const step = (id: string, title: string, minutes = "", over: Partial<StepRow> = {}): StepRow => ({
  type: "step",
  id,
  title,
  minutes,
  description: null,
  mode: null,
  bundleId: null,
  billing: null,
  rate: "",
  amount: "",
  ...over,
});

describe("checking a preset", () => {
  it.each<[string, Partial<PresetForm>, Row[], string | null]>([
    ["no name", { name: " " }, [step("1", "a")], "Give the preset a name."],
    ["a negative quote", { quote: "-5" }, [step("1", "a")], "A price, or empty for none."],
    ["no counted step", {}, [step("1", "")], "Add at least one step."],
    ["0 minutes on the only step", {}, [step("1", "Grout", "0")], "Time is in minutes, 1–1440, or empty for none."],
    ["minutes without a name", {}, [step("1", "", "20")], "Every step needs a name."],
    ["a bad fixed price", {}, [step("1", "a", "", { billing: "fixed", amount: "lots" })], "A rate or an amount is a price, or empty."],
    ["a good preset", { quote: "120" }, [step("1", "a", "1440", { billing: "hourly", rate: "40" })], null],
  ])("%s", (_name, over, rows, message) => {
    expect(checkPreset(form(over), rows).form).toBe(message);
  });

  it("marks the bad rows", () => {
    expect(checkPreset(form(), [step("1", "ok"), step("2", "", "1.5")]).rows).toEqual({ "2": ["title", "minutes"] });
  });
});

describe("presetBody", () => {
  it("sends two areas typed on one line, each with the per-area section", () => {
    const rows: Row[] = [
      step("1", "Check in", "20"),
      { type: "heading", id: "h", title: "Each room", perArea: true, bundleId: null },
      step("2", "Paint", "60", { key: "kp" }),
    ];
    const body = presetBody(form({ areas: "Kitchen, Hall" }), rows, null);
    expect(body.usual_areas).toEqual([
      { name: "Kitchen", sections: ["Each room"] },
      { name: "Hall", sections: ["Each room"] },
    ]);
    expect(body.steps).toEqual([
      expect.objectContaining({ title: "Check in", section: null, per_area: false, allotted_minutes: 20 }),
      expect.objectContaining({ key: "kp", title: "Paint", section: "Each room", per_area: true, allotted_minutes: 60 }),
    ]);
    expect(body.steps[0]).not.toHaveProperty("key");
  });

  it("keeps only the first 20 areas and the sections an area had that are still per area", () => {
    const rows: Row[] = [{ type: "heading", id: "h", title: "Strip", perArea: true, bundleId: null }, step("1", "a")];
    const many = Array.from({ length: 25 }, (_, i) => `Room ${i}`).join("\n");
    const body = presetBody(form({ areas: many }), rows, { usual_areas: [{ name: "Room 0", sections: ["Gone", "Strip"] }] });
    expect(body.usual_areas).toHaveLength(20);
    expect(body.usual_areas![0]).toEqual({ name: "Room 0", sections: ["Strip"] });
  });

  it("sends prices as numbers only for the kind that bills", () => {
    const body = presetBody(form(), [step("1", "a", "", { billing: "hourly", rate: "45", amount: "9" })], null);
    expect(body.steps[0]).toMatchObject({ billing: "hourly", billing_rate: 45, billing_amount: null });
  });
});

describe("duplicating and bundles", () => {
  it("copies sections, areas, billing and prices, with keys only on bundle steps", () => {
    const steps = duplicateSteps({ steps: [s("a", { section: "Rooms", per_area: true, billing: "fixed", billing_amount: 30 }), s("b", { bundle_id: 4 })] });
    expect(steps[0]).toMatchObject({ section: "Rooms", per_area: true, billing: "fixed", billing_amount: 30 });
    expect(steps[0]).not.toHaveProperty("key");
    expect(steps[1]).toMatchObject({ key: "k-b", bundle_id: 4 });
  });

  it.each([
    ["1.5", false],
    ["0", false],
    ["1441", false],
    ["15", true],
    ["", true],
    ["1e2", false],
  ])("bundle minutes %s: %s", (text, ok) => {
    expect(bundleMinutesOk(text)).toBe(ok);
  });
});

describe("areas of a new job", () => {
  const preset = {
    steps: [
      s("in"),
      s("strip", { section: "Strip", per_area: true }),
      s("paint", { section: "Paint", per_area: true }),
      s("p2", { section: "Paint", per_area: true }),
    ],
    usual_areas: [{ name: "Hall", sections: ["Paint"] }],
  } as Pick<Preset, "steps" | "usual_areas">;

  it("starts an area with its stored sections, else all, and puts a section back in the preset's order", () => {
    expect(startingSections(preset, "Hall")).toEqual(["Paint"]);
    expect(startingSections(preset, "Kitchen")).toEqual(["Strip", "Paint"]);
    expect(toggleSection(["Strip", "Paint"], ["Paint"], "Strip")).toEqual(["Strip", "Paint"]);
    expect(toggleSection(["Strip", "Paint"], ["Strip", "Paint"], "Strip")).toEqual(["Paint"]);
  });

  it("sends an area that gets everything by name, and counts the steps laid out", () => {
    const areas = [
      { name: "Kitchen", sections: ["Strip", "Paint"] },
      { name: "Hall", sections: ["Paint"] },
    ];
    expect(areasBody(["Strip", "Paint"], areas)).toEqual(["Kitchen", { name: "Hall", sections: ["Paint"] }]);
    expect(laidOutCount(preset, areas)).toBe(1 + 3 + 2);
    expect(splitAreas("Kitchen, Hall\n\n Loft ,")).toEqual(["Kitchen", "Hall", "Loft"]);
  });
});

describe("new-board checks", () => {
  const input = (over: Partial<NewBoardInput>): NewBoardInput => ({
    kind: "preset",
    name: "12 High St",
    word: "job",
    presetId: 1,
    hasAreas: true,
    areas: "Kitchen",
    quote: "",
    locations: null,
    location: null,
    provider: "native",
    ...over,
  });
  it.each<[string, Partial<NewBoardInput>, Record<string, string>]>([
    ["21 areas", { areas: Array.from({ length: 21 }, (_, i) => `R${i}`).join("\n") }, { areas: "Up to 20 areas." }],
    ["no area", { areas: " , " }, { areas: "Name at least one area." }],
    ["no preset and no name", { presetId: null, name: "" }, { name: "Give the job a name.", preset: "Pick the preset this job follows." }],
    ["a negative quote", { quote: "-1" }, { quote: "A price, or empty for none." }],
    ["one location needs no choice", { kind: "blank", word: "board", locations: 1, provider: "trello" }, {}],
    ["two Trello workspaces need one", { kind: "blank", word: "board", locations: 2, provider: "trello" }, { location: "Choose a workspace." }],
    [
      "a ClickUp list",
      { kind: "blank", word: "list", name: "", locations: 3, provider: "clickup" },
      { name: "Give the list a name.", location: "Choose a Space or folder." },
    ],
  ])("%s", (_name, over, expected) => {
    expect(newBoardChecks(input(over))).toEqual(expected);
  });
});
