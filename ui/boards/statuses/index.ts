// The statuses editor: the dialog, a column's status menu, and saving statuses and the start column.
export { StatusesDialog, ColumnStatusMenu } from "./StatusesDialog.tsx";
export { openStatuses, closeStatuses, useStatusesDialog, type StatusesOpening } from "./store.ts";
export { saveBoardStatuses, setStartColumn } from "./save.ts";
export { statusTexts } from "./texts.ts";
