// The hub's answers for the Stats screen, shared by the page and the stand-in hub.
export type Space = "all" | "personal" | "work" | (string & {});

export interface WeekFigures {
  worked_seconds: number;
  travel_seconds: number;
  interrupted_seconds: number;
  break_seconds: number;
  billed_seconds: number;
  blocks_completed: number;
  stopped_early: number;
  interruptions: number;
  entries: number;
}
export type WeekDay = WeekFigures & { key: string };
export interface WeekFlag {
  key: string;
  kind: string;
  task_title: string;
  sentence: string;
  board_name: string;
  connection_id: string | number | null;
  board_id: string | null;
  task_id: string | null;
}
export interface BoardRow {
  connection_id: string | number;
  board_id: string;
  board_name: string;
  worked_seconds: number;
  entries: number;
}
export interface ReasonRow {
  reason: string;
  seconds: number;
  count: number;
}
export interface Week {
  start: string;
  end: string;
  totals: WeekFigures;
  days: WeekDay[];
  previous: { worked_seconds: number; entries: number };
  boards: BoardRow[];
  reasons: ReasonRow[];
  worth_a_look: WeekFlag[];
}

export interface SpanFigures {
  worked_seconds: number;
  billed_seconds: number;
  private_seconds: number;
  interrupted_seconds: number;
  break_seconds: number;
  entries: number;
  blocks_completed: number;
  stopped_early: number;
  interruptions: number;
}
export interface HotspotCell {
  focus_seconds: number;
  interrupted_seconds: number;
}
export interface GroupRow {
  key: string;
  name: string;
  board_name: string | null;
  worked_seconds: number;
  billed_seconds: number;
  entries: number;
}
export interface SpanStats {
  from: string;
  to: string;
  totals: SpanFigures;
  days: Record<string, SpanFigures>;
  previous: { worked_seconds: number };
  hotspots: HotspotCell[][];
  reasons: ReasonRow[];
  groups: { board: GroupRow[]; client: GroupRow[]; task: GroupRow[] };
}

/** A day's figures as the day detail reads them: a week day lacks private and billed money parts. */
export type DayFigures = Partial<SpanFigures> & { worked_seconds: number; entries: number };

export interface ReportJob {
  connection_id: string;
  board_id: string;
  name: string;
  preset_name: string | null;
  created_at: number;
  completed_at: number | null;
  note: { body: string; tag: string | null } | null;
  quote: number | null;
  totals: { actual_seconds: number; allotted_minutes: number; over_seconds: number; value: number | null };
}

/** The preset's quote advice, when its jobs say the quote is off. */
export interface PresetNudge {
  direction: "under" | "over";
  suggested_quote: number;
  usual_seconds: number;
  effective_hourly_rate: number;
  rate: number;
}

export interface Report {
  from: string | null;
  to: string | null;
  totals: {
    worked_seconds: number;
    travel_seconds: number;
    entries: number;
    jobs: number;
    usual_seconds: number | null;
    allotted_minutes: number;
    over_seconds: number;
    quote_total: number | null;
    actual_value: number | null;
    effective_hourly_rate: number | null;
    currency: string;
  };
  jobs: ReportJob[];
  days: { key: string; worked_seconds: number }[];
  boards: BoardRow[];
  presets: { preset_id: number; name: string; worked_seconds: number; jobs: number; nudge: PresetNudge | null }[];
  bundles: { bundle_id: number; name: string; worked_seconds: number; entries: number }[];
}
