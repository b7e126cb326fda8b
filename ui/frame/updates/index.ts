// The app looking after itself: signed updates, What's new and the first-run question.
export { AboutSection } from "./AboutSection.tsx";
export { UpdateBanner } from "./UpdateBanner.tsx";
export { WhatsNewDialog } from "./WhatsNewDialog.tsx";
export { HowDoYouWorkDialog, workChoicePatch } from "./HowDoYouWorkDialog.tsx";
export { useUpdaterStatus, type UpdaterStatus, type UpdatePhase } from "./store.ts";
export { appVersion, checkForUpdates, restartToUpdate, runUpdateCheck, startUpdateChecks, updateErrorText, updateDeps } from "./updates.ts";
export { releaseNotes, type ReleaseNote } from "./releaseNotes.ts";
export { notesSince, noteDate } from "./model/notes.ts";
export { useWhatsNewStore } from "./whatsNewStore.ts";
