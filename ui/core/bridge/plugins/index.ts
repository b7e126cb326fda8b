// The plug-in interfaces, each a small module of its own that the page loads only when it needs it.
export const loadAppInfo = () => import("./app");
export const loadProcess = () => import("./process");
export const loadUpdater = () => import("./updater");
export const loadGlobalShortcut = () => import("./globalShortcut");
export const loadOpener = () => import("./opener");
