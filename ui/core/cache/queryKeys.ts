// The cache keys of hub data. Every key is a list whose first element names the family; refreshing a
// shorter list refreshes every key that begins with it (["tasks"] covers every board's list and the
// doing list, ["sessions"] every session list, ["boards"] the list with hidden boards too).
type Id = number | string;

export const queryKeys = {
  me: ["me"] as const,
  providers: ["providers"] as const,
  connections: ["connections"] as const,
  boards: ["boards"] as const,
  allBoards: ["boards", "all"] as const,
  boardLocations: (connection: Id) => ["boardLocations", connection] as const,
  boardLabels: (connection: Id, board: Id) => ["boardLabels", connection, board] as const,
  boardPeople: (connection: Id, board: Id) => ["boardPeople", connection, board] as const,
  taskSearch: (text: string) => ["taskSearch", text] as const,
  startingTasks: ["startingTasks"] as const,
  doing: ["tasks", "doing"] as const,
  tasks: (connection: Id, board: Id) => ["tasks", connection, board] as const,
  task: (connection: Id, board: Id, task: Id) => ["task", connection, board, task] as const,
  taskTime: (connection: Id, board: Id, task: Id) => ["taskTime", connection, board, task] as const,
  sessions: (status: string) => ["sessions", status] as const,
  trackedDays: (zone: string) => ["sessions", "tracked", "days", zone] as const,
  trackedDay: (date: string, zone: string) => ["sessions", "tracked", "day", date, zone] as const,
  clients: (connection: Id, search: string) => ["clients", connection, search] as const,
  presets: ["presets"] as const,
  bundles: ["bundles"] as const,
  dashboards: ["dashboards"] as const,
  job: (connection: Id, board: Id) => ["job", connection, board] as const,
  workspaces: ["workspaces"] as const,
  workspace: (id: Id) => ["workspace", id] as const,
  presence: (id: Id) => ["presence", id] as const,
  requests: (workspace: Id, box: string) => ["requests", workspace, box] as const,
  sharedQueues: (workspace: Id) => ["sharedQueues", workspace] as const,
  apiTokens: ["apiTokens"] as const,
  connectedApps: ["connectedApps"] as const,
  spaceIntegrations: (workspace: Id) => ["spaceIntegrations", workspace] as const,
  notificationPrefs: ["notifications", "prefs"] as const,
  notificationInbox: ["notifications", "inbox"] as const,
  myQueue: ["myQueue"] as const,
} as const;

/** The key of a query switched off for want of its input: its family followed by "none". */
export const placeholderKey = (family: string) => [family, "none"] as const;
