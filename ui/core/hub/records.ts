// The hub's records as the page reads them (snake_case, as on the wire). The hub may send more
// fields than these; only the ones the page reads are named.

export type { TimerMode, Changeover, Rhythm } from "./sessionTypes.ts";
import type { Changeover, Rhythm, Session, TimerMode } from "./sessionTypes.ts";

export type UserSettings = {
  default_mode: TimerMode;
  work_minutes: number;
  short_break_minutes: number;
  long_break_minutes: number;
  long_break_every: number;
  rounding_minutes: number;
  flow_break_ratio: number;
  hourly_rate: number;
  currency: string;
  interruption_reasons: string[];
  theme: "dark" | "light" | "system";
  changeover: Changeover;
  move_to_doing: boolean;
  timezone?: string;
  blocks?: boolean | null;
  last_board?: string | null;
  week_dismissed?: string[];
  [key: string]: unknown;
};

export type User = {
  id: number;
  name: string;
  email: string;
  email_verified_at: string | null;
  settings: UserSettings;
};

export type AuthAnswer = { token: string; user: User };
export type RegistrationMode = "open" | "closed" | "invite";

export type Device = { id: number | string; name: string; current: boolean; last_used_at: string | null };

export type NotificationKind = "request" | "test" | "timer" | "comment" | "mention" | "job";
export type Notification = {
  id: number | string;
  kind: NotificationKind;
  title: string;
  body: string | null;
  path: string | null;
  read_at: string | null;
  created_at: string;
};
export type NotificationList = { data: Notification[]; unread: number };
export type NotificationPrefs = {
  kinds: Record<NotificationKind, boolean>;
  quiet: { from: string; to: string } | null;
};

export type ProviderField = {
  key: string;
  label: string;
  type: string;
  placeholder?: string | null;
  help?: string | null;
  required?: boolean;
};
export type Provider = {
  key: string;
  name: string;
  description: string;
  docs_url: string | null;
  kinds: ConnectionKind[];
  oauth: boolean;
  fields: ProviderField[];
};
export type ConnectionKind = "tasks" | "billing";
export type Connection = {
  id: string;
  name: string;
  provider: string;
  kinds: ConnectionKind[];
  status: string;
  last_error: string | null;
  calls?: { last_minute: number; last_hour: number; peak_minute: number; top: { kind: string; calls: number }[] };
  board_creation?: unknown;
};
export type ProviderSignIn = { url: string; ticket: string };
export type ProviderSignInStatus = { state: "done" | "failed" | string; message?: string | null };
export type BillingClient = { id: string | number; name: string; email?: string | null };

export type MemberRole = "owner" | "manager" | "member";
export type Member = { user_id: number; name: string; email?: string; role: MemberRole; colour: string | null };
export type Invite = { id: number; email: string; role: MemberRole; code?: string | null; expires_at?: string | null };
export type WorkspaceRhythm = {
  work_minutes: number | null;
  short_break_minutes: number | null;
  long_break_minutes: number | null;
  long_break_every: number | null;
  locked: boolean;
};
export type Workspace = {
  id: number;
  name: string;
  colour: string | null;
  icon: string | null;
  logo_url: string | null;
  role: MemberRole;
  can_make_boards: boolean;
  member_count: number;
  blocks: boolean | null;
  rhythm: WorkspaceRhythm | null;
  currency: string | null;
  timer_visibility: "everyone" | "members_see_members" | "managers_only";
  board_makers: "owner" | "managers" | "members";
  member_requests: boolean;
  team_sees_prices: boolean;
  /** The user ids who hear when a card is added to a quoted job and isn't priced yet. */
  job_changes_notify: number[];
  seats: { used: number; limit: number | null };
  members?: Member[];
  invites?: Invite[];
};

export type { SessionStatus, SessionEventType, SessionEvent, SessionBilling, SessionCovered, Session, Break, ActiveState } from "./sessionTypes.ts";
export type NextStepAnswer = { data: Session | null; finished: Session[] };

export type ColumnKind = "todo" | "doing" | "done" | "other";
export type Column = { id: string; name: string; kind: ColumnKind; color: string | null };
export type BoardLink = {
  billing_connection_id: string;
  client_id: string | number;
  client_name: string;
  hourly_rate: number | null;
  currency: string | null;
  invoice_mode: "append" | "new";
  line_breakdown: boolean;
  write_time_entries?: boolean;
};
export type BoardShare = {
  workspace_id: number;
  workspace_name: string;
  owner_name: string;
  mine: boolean;
  space_owned?: boolean;
};
export type BoardJobSummary = {
  chained: boolean;
  quote: number | null;
  prices_hidden: boolean;
  extras_need_ok: boolean;
  completed_at: number | null;
  bill_travel: boolean;
  yours: boolean;
  preset_name?: string | null;
};
export type Board = {
  connection_id: string;
  id: string;
  name: string;
  provider: string;
  columns: Column[];
  start_column: string | null;
  statuses_editable: boolean;
  order: string;
  creatable: boolean;
  assignable: boolean;
  subtasks: boolean;
  comments: boolean;
  mentions: boolean;
  files: boolean;
  covers: boolean;
  dates?: { start: boolean; due: boolean; time: boolean };
  parents_as_headings: boolean;
  hidden: boolean;
  shared: BoardShare | null;
  rhythm: Rhythm | null;
  link: BoardLink | null;
  time_only: boolean;
  job: BoardJobSummary | null;
  url: string | null;
  /** Set when the board's money is kept from the reader: `link` then comes null and they see its times only. */
  prices_hidden?: boolean;
};
export type BoardLabel = { name: string; color: string | null };
export type BoardLocation = { id: string; name: string; [key: string]: unknown };
export type Person = { id: string | number; name: string; me: boolean };

export type CardBilling = {
  kind: "hourly" | "fixed" | null;
  rate?: number | null;
  amount?: number | null;
  needs_ok?: boolean | null;
  asks_ok?: boolean;
  awaiting?: boolean;
  approved_at?: number | null;
  declined_at?: number | null;
  answered_by?: { id: number; name: string } | null;
  untouched?: boolean;
  invoiced_at?: number | null;
};
export type Attachment = {
  id: string;
  title: string;
  url: string | null;
  thumbnail: string | null;
  mime: string | null;
  size: number | null;
  uploader: { name: string } | null;
  source: string | null;
  created_at: string | null;
  can_delete: boolean;
};
export type SyncState = "pending" | "failed";
export type Task = {
  id: string;
  connection_id: string;
  board_id: string;
  column_id: string;
  parent_id: string | null;
  title: string;
  description?: string | null;
  url?: string | null;
  public_id?: string | null;
  labels: string[];
  assignees: { id: string | number; name: string }[];
  priority?: number | null;
  start_at: string | null;
  due_at: string | null;
  start_has_time?: boolean;
  due_has_time?: boolean;
  allotted_minutes: number | null;
  mode?: TimerMode | null;
  fields?: Record<string, string | number | boolean>;
  editable_fields?: { id: string; name: string; type: string; value: unknown }[];
  billing?: CardBilling | null;
  unpriced?: boolean;
  attachments?: Attachment[];
  can_attach?: boolean;
  attachment_count?: number;
  comment_count?: number;
  comments_unread?: boolean;
  cover?: string | null;
  section?: string | null;
  kind?: string | null;
  awaiting?: string | null;
  source?: string | null;
  summary?: string | null;
  unread?: boolean;
  sync_state?: SyncState;
  sync_error?: string | null;
  sync_write_id?: string | null;
  created_at?: string | null;
  updated_at?: string | null;
};
export type TaskHit = { connection_id: string; board_id: string; id: string; title: string; [key: string]: unknown };
export type TaskTime = { total_seconds: number; [key: string]: unknown };
export type Comment = {
  id: string;
  body: string;
  mentions: { id: string | number; name: string }[];
  author_name: string;
  author?: unknown;
  mine: boolean;
  created_at: string;
  edited_at: string | null;
  can_edit: boolean;
  can_delete: boolean;
};
export type ThreadMessage = {
  id?: string;
  at: string | number;
  ours: boolean;
  author: string | null;
  from: { name: string | null; address: string | null };
  text: string;
  attachments?: number;
};
export type Thread = {
  messages: ThreadMessage[];
  reply: { to: { name: string | null; address: string }[]; from?: { address: string }; subject?: string } | null;
  reply_unavailable?: string | null;
};
export type FailedWrite = { id: string; connection_id: string; board_id: string; task_id: string };

export type BillingResult = { session_id: number; ok: boolean; error: string | null; invoice_id: string | null };

export type QueueItem = {
  connection_id: string;
  board_id: string;
  board_name: string;
  task_id: string;
  task_title: string;
};
export type QueueRun = { started_at: string; taken: QueueItem[]; skipped: QueueItem[] };
export type SprintCardState = "on" | "waiting" | "skipped" | "done";
export type SprintCard = QueueItem & { allotted_minutes: number | null; state: SprintCardState };
export type Sprint = {
  started_at: number;
  budget_minutes: number | null;
  cards: SprintCard[];
  held: {
    queue: { item: QueueItem; index: number }[];
    shared: { queue_id: number; workspace_id: number; item_id: number; board_id: string; task_id: string }[];
  };
};

export type PresetStep = {
  key: string;
  title: string;
  description: string | null;
  mode: TimerMode | null;
  allotted_minutes: number | null;
  section: string | null;
  per_area: boolean;
  bundle_id: number | null;
  billing: "hourly" | "fixed" | null;
  billing_rate: number | null;
  billing_amount: number | null;
};
/** A step as a preset write sends it: its title, the rest left to the hub where missing. */
export type PresetStepBody = Partial<PresetStep> & { title: string };
/** The fields a preset write sends (all of them on a save, some on a change; the usual areas may be left out). */
export type PresetFields = {
  name: string;
  description: string | null;
  chained: boolean;
  time_only: boolean;
  quote: number | null;
  extras_need_ok: boolean;
  usual_areas?: { name: string; sections: string[] }[] | null;
  steps: PresetStepBody[];
};
export type Preset = {
  id: number;
  name: string;
  description: string | null;
  builtin: boolean;
  workspace_id: number | null;
  can_edit: boolean;
  jobs_count: number;
  chained: boolean;
  time_only: boolean;
  quote: number | null;
  extras_need_ok: boolean;
  prices_hidden: boolean;
  has_areas: boolean;
  usual_areas: { name: string; sections: string[] }[];
  steps: PresetStep[];
};
export type BundleStep = { key?: string; title: string; description: string | null; mode: TimerMode | null; allotted_minutes: number | null };
export type Bundle = { id: number; name: string; description: string | null; workspace_id: number | null; steps: BundleStep[] };
export type PresetHistory = {
  jobs: unknown[];
  steps: { key: string; title?: string; allotted_minutes?: number | null; usual_seconds: number | null }[];
  nudge: { suggested_quote: number; [key: string]: unknown } | null;
  currency: string;
  prices_hidden: boolean;
  [key: string]: unknown;
};
export type JobStep = {
  task_id: string;
  title: string;
  done: boolean;
  running: boolean;
  extra: boolean;
  unpriced: boolean;
  billing: CardBilling | null;
  allotted_minutes: number | null;
  actual_seconds: number;
  usual_seconds: number | null;
  value: number | null;
  area: string | null;
};
export type Job = {
  name: string;
  connection_id: string;
  board_id: string;
  currency: string;
  quote: number | null;
  prices_hidden: boolean;
  chained: boolean;
  extras_need_ok: boolean;
  bill_travel: boolean;
  yours: boolean;
  completed_at: number | null;
  preset_id: number | null;
  preset_name: string | null;
  next_task_id: string | null;
  client?: { name: string; billing_connection_id: string; billing_provider: string } | null;
  note: { body: string; tag: string | null; user_id: number; user_name: string } | null;
  starts_on?: string | null;
  ends_on: string | null;
  steps: JobStep[];
  sections: unknown[];
  totals: Record<string, number | null>;
  compare: { usual_seconds: number | null; usual_over_seconds: number | null; jobs: number } | null;
  invoice: unknown;
};
export type JobInvoiceAnswer = {
  data: { lines: { ok: boolean; error: string | null }[]; sessions: { ok: boolean; error: string | null }[] };
  job: Job;
};

export type ReportRange = "this_week" | "last_week" | "last_30_days" | "this_month" | "this_year" | "all";
export type ReportFilter = {
  range?: ReportRange;
  from?: string | null;
  to?: string | null;
  status?: string[];
  preset_ids?: number[];
  bundle_ids?: number[];
  tags?: string[];
  boards?: { connection_id: string | number; board_id: string }[];
};
export type Dashboard = { id: number; name: string; filter: ReportFilter };

export type Team = {
  id: number;
  name: string;
  colour: string | null;
  member_ids: number[];
  boards: { provider: string; board_id: string }[];
  missive_team_id: string | null;
};
export type PresenceRow = {
  user_id: number;
  name: string;
  role?: MemberRole;
  colour: string | null;
  state: "focus" | "overtime" | "paused" | "break" | "idle";
  session: Session | null;
  break_until: number | null;
  break_minutes?: number | null;
  last_active_at: string | null;
  today?: { focus_seconds: number; blocks: number };
  workspace_id?: number;
};
export type RequestStatus = "open" | "deferred" | "accepted" | "active" | "done" | "declined" | "withdrawn" | "expired";
export type RequestItem = {
  id: number;
  position: number;
  board_id: string;
  board_name: string;
  task_id: string;
  task_title: string;
  status: string;
  note: string | null;
};
export type TaskRequest = {
  id: number;
  workspace_id: number;
  status: RequestStatus;
  kind: "next" | "now";
  note: string | null;
  from: { user_id: number; name: string };
  to: { user_id: number; name: string };
  board_id: string;
  board_name: string;
  task_id: string;
  task_title: string;
  items?: RequestItem[];
  created_at: string;
  expected_at: string | null;
  answer_note: string | null;
};
export type TaskRequestAnswer = { data: TaskRequest; session?: Session | null };
export type NextInQueueAnswer = { data: TaskRequest; session: Session | null; finished?: Session[] };
export type SharedQueueItem = {
  id: number;
  connection_id: string | null;
  board_id: string;
  board_name: string;
  task_id: string;
  task_title: string;
  provider: string;
  taken_by: { id: number; name: string } | null;
  held_for?: { id: number; name: string } | null;
  held_until?: string | null;
  in_sprint?: boolean;
  added_at: string;
  unopened?: boolean;
  wrote_back_at?: string | null;
  task_summary?: string | null;
  task_at?: string | null;
};
/** A column a shared queue follows, read by the hub through `by`'s connection (or `read_through` another's). */
export type SharedQueueFollow = {
  id: number;
  by: { id: number; name: string };
  board_id: string;
  board_name: string;
  column_name: string;
  inbox: boolean;
  following: boolean;
  read_through?: { name: string } | null;
  checked_at: string | null;
  error: string | null;
};
export type SharedQueue = {
  id: number;
  workspace_id: number;
  name: string;
  open: boolean;
  member_ids: number[];
  team_id: number | null;
  created_by: number;
  can_take: boolean;
  auto: boolean;
  follow?: SharedQueueFollow | null;
  follows?: SharedQueueFollow[];
  items: SharedQueueItem[];
};

export type Webhook = {
  id: number;
  url: string;
  events: string[];
  disabled_at: string | null;
  last_error: string | null;
  last_delivered_at: string | null;
};
export type ApiToken = {
  id: number;
  name: string;
  kind: string;
  prefix: string;
  scopes: string[];
  board_id: string | null;
  board: { name: string } | null;
  made_by: { id: number; name: string } | null;
  last_used_at: string | null;
  webhooks: Webhook[];
};
export type ConnectedApp = { id: string; name: string; [key: string]: unknown };

export type RealtimeConfig = { key: string; host: string; port: number; scheme: string; channel: string };
