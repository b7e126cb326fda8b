// The task tray: the drawer where one task is read and edited in full.
export { TaskTray, TaskTrayBody } from "./TaskTray.tsx";
export { TitleEditor, StatusPicker, DateField, DateValueField, LabelEditor, AllottedEditor } from "./fields.tsx";
export { DescriptionEditor, descriptionDrafts } from "./DescriptionEditor.tsx";
export { trayTexts } from "./texts.ts";
export { ProviderFields } from "./ProviderFields.tsx";
