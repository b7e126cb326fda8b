// What other areas put into Settings: the content of a section they own ("billing", "keyboard",
// "space.presets", …) and the pieces sections mount (the mode picker, the billing-link editor, the
// new-board dialog, the BUSY Bar and Reminders cards). A section or piece whose owner has not
// registered it renders nothing.
import type { ComponentType } from "react";
import type { Board, TimerMode, Workspace } from "../hub/records.ts";
import { slotSet } from "../links/index.ts";

export type SectionProps = {
  /** The shown section id. */
  section: string;
  /** The team space being worked in, or null for the personal space. */
  workspace: Workspace | null;
};

export type SettingsPieces = {
  /** Picks the default timer mode among the offered ones. */
  modePicker: { value: TimerMode; modes: TimerMode[]; onChange: (mode: TimerMode) => void };
  /** Edits one board's billing link; "Add billing connection" asks for `onAddConnection`. */
  billingLinkEditor: { board: Board; onClose: () => void; onAddConnection: () => void };
  /** Makes a board: blank or from a preset, on a connection. */
  newBoardDialog: { open: boolean; start: "blank" | "preset"; connectionId: string | null; onClose: () => void };
  /** The BUSY Bar card of Integrations (inside the desktop shell). */
  busyBarCard: { [key: string]: unknown };
  /** The Reminders card of the calendar section. */
  remindersCard: { [key: string]: unknown };
  /** The switch of start-time prompts (kept on this Mac). */
  startPromptsSwitch: { label: string };
  /** The mark of a board that tracks time only. */
  notBilledBadge: { [key: string]: unknown };
  /** The team a board of a team space belongs to. */
  teamPicker: { board: Board; workspace: Workspace };
  /** The Apple Calendar card of the calendar section. */
  appleCalendarCard: { [key: string]: unknown };
};

const sections = new Map<string, ComponentType<SectionProps>>();

/** An area's content for a settings section id. */
export function registerSettingsSection(id: string, component: ComponentType<SectionProps>): void {
  sections.set(id, component);
}

export function sectionContent(id: string): ComponentType<SectionProps> | null {
  return sections.get(id) ?? null;
}

/** The pieces sections draw, each filled by the area that owns it; an empty one draws nothing. */
export const settingsPieces = slotSet<SettingsPieces>();
