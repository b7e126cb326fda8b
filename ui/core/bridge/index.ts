// The page's road to the desktop shell. Screens import desktopBridge; the plug-in interfaces are
// loaded on demand through the loaders; hostInvoke is for subsystems that call their own commands.
export * from "./desktopBridge";
export { hostInvoke, hostSetting, notInShellText, reportFirstFrame } from "./host";
export { hostCommands, pluginCommands, type AppleCommand, type CommandName, type HostCommand, type PluginCommand } from "./commands.ts";
export { loadAppInfo, loadGlobalShortcut, loadOpener, loadProcess, loadUpdater } from "./plugins";
