// The shared records of accounts and spaces as the page reads them, in one place. The wire shapes
// live with the hub client; this module names them for the screens and adds the current space.
import type { Workspace } from "./hub/records.ts";

export type {
  User,
  UserSettings,
  Connection,
  Provider,
  ProviderField,
  Workspace,
  WorkspaceRhythm,
  Member,
  MemberRole,
  Invite,
  PresenceRow,
  Device,
  Notification,
  NotificationKind,
  NotificationPrefs,
  ApiToken,
  Webhook,
  Board,
  BoardShare,
  Session,
  Break,
  ActiveState,
} from "./hub/records.ts";

/** The current space: the personal one, or a team space (a hub workspace). */
export type Space = { kind: "personal" } | { kind: "team"; workspace: Workspace };
