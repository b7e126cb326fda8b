// Every host command the page calls, by name: the program's own (its command table; `make test`
// checks this list against the compiled table both ways, scripts/check-host-commands.ts) and the
// desktop framework's plug-in commands. `hostInvoke` and the bridge take no other name.

/** The program's own commands, as its command table names them. */
export const hostCommands = {
  setTiming: "set_timing",
  setTrayState: "set_tray_state",
  playChime: "play_chime",
  relaunchFresh: "relaunch_fresh",
  toggleQuick: "toggle_quick",
  closeQuick: "close_quick",
  closeMini: "close_mini",
  miniToQuick: "mini_to_quick",
  showMainWindow: "show_main_window",
  systemIdleSeconds: "system_idle_seconds",
  openTeamWindow: "open_team_window",
  teamWindowOnTop: "team_window_on_top",
  busyBarClaim: "busy_bar_claim",
  busyBarRelease: "busy_bar_release",
  busyBarKeep: "busy_bar_keep",
  busyBarListen: "busy_bar_listen",
  busyBarHandled: "busy_bar_handled",
  busyBarRequest: "busy_bar_request",
  busyBarAddress: "busy_bar_address",
  appleStatus: "apple_status",
  appleRequestAccess: "apple_request_access",
  appleReminderLists: "apple_reminder_lists",
  appleReminders: "apple_reminders",
  appleReminderSave: "apple_reminder_save",
  appleCalendars: "apple_calendars",
  appleEvents: "apple_events",
  appleEventCreate: "apple_event_create",
  appleEventUpdate: "apple_event_update",
  appleEventDelete: "apple_event_delete",
  appleLocalNetworkProbe: "apple_local_network_probe",
  appleNotes: "apple_notes",
  appleNote: "apple_note",
  secretRead: "secret_read",
  secretWrite: "secret_write",
  secretDelete: "secret_delete",
  toggleMini: "toggle_mini",
} as const;

export type HostCommand = (typeof hostCommands)[keyof typeof hostCommands];

/** The Apple bridge's commands, each run by the helper beside the program (or its Notes script). */
export type AppleCommand = Extract<HostCommand, `apple_${string}`>;

/** The framework's plug-in commands the page calls ("plugin:<plug-in>|<command>"). */
export const pluginCommands = {
  isNotificationGranted: "plugin:notification|is_permission_granted",
  requestNotification: "plugin:notification|request_permission",
  notify: "plugin:notification|notify",
  openUrl: "plugin:opener|open_url",
  revealItemInDir: "plugin:opener|reveal_item_in_dir",
  setCursorIcon: "plugin:window|set_cursor_icon",
  setSize: "plugin:window|set_size",
  setPosition: "plugin:window|set_position",
  outerPosition: "plugin:window|outer_position",
  scaleFactor: "plugin:window|scale_factor",
  currentMonitor: "plugin:window|current_monitor",
  startDragging: "plugin:window|start_dragging",
  setZoom: "plugin:webview|set_zoom",
  appName: "plugin:app|name",
  appVersion: "plugin:app|version",
  appIdentifier: "plugin:app|identifier",
  restart: "plugin:process|restart",
  exit: "plugin:process|exit",
  updaterCheck: "plugin:updater|check",
  updaterDownloadAndInstall: "plugin:updater|download_and_install",
  shortcutRegister: "plugin:global_shortcut|register",
  shortcutUnregister: "plugin:global_shortcut|unregister",
  shortcutIsRegistered: "plugin:global_shortcut|is_registered",
} as const;

export type PluginCommand = (typeof pluginCommands)[keyof typeof pluginCommands];

/** A name the page may call the host with. */
export type CommandName = HostCommand | PluginCommand;
