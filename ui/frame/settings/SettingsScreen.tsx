// The settings route: the user's own sections and the space's, and the chosen one beside them.
import { motion } from "framer-motion";
import { Suspense, useMemo } from "react";
import { AccountSection } from "../account/AccountSection.tsx";
import { Spinner, Surface, classNames, motionEnter } from "../../core/kit/index.ts";
import { SpaceBadge } from "../spaces/SpaceSwitcher.tsx";
import { useCurrentSpace } from "../../core/spaces/hooks.ts";
import { spaceTexts } from "../../core/spaces/texts.ts";
import { openSettingsSection, useUiStore } from "../../core/stores/uiStore.ts";
import type { Workspace } from "../../core/hub/records.ts";
import { useAppleAvailable } from "../../core/settings/apple.ts";
import { AppearanceSection } from "./AppearanceSection.tsx";
import { ConnectionDetail, ConnectionsList, PersonalBoardsSection, SpaceBoardsSection } from "./Connections.tsx";
import { FocusBlocksSection } from "./FocusBlocksSection.tsx";
import { GeneralSection } from "./GeneralSection.tsx";
import { IntegrationsSection, SpaceIntegrationsSection } from "./Integrations.tsx";
import { NotificationsSection } from "./NotificationsSection.tsx";
import { SpaceMissiveSection } from "./SpaceMissiveSection.tsx";
import { personalSections, shownSection, spaceSections, type SectionEntry } from "./model/sections.ts";
import { sectionContent, settingsPieces } from "../../core/settings/registry.tsx";
import { SettingsBlock } from "../../core/settings/Section.tsx";
import { SettingsDialogs } from "./SettingsDialogs.tsx";
import { settingsTexts as T } from "./texts.ts";

function NavGroup({ title, entries, shown }: { title: React.ReactNode; entries: SectionEntry[]; shown: string }) {
  return (
    <div className="flex flex-col gap-0.5">
      <div className="mb-1 flex items-center gap-2 px-2 text-[11px] font-medium tracking-wide text-fg-3 uppercase">{title}</div>
      {entries.map((e) => (
        <button
          key={e.id}
          type="button"
          aria-current={e.id === shown ? "page" : undefined}
          onClick={() => openSettingsSection(e.id)}
          className={classNames(
            "rounded-[8px] px-2 py-1.5 text-left text-[13px] transition-colors",
            e.id === shown ? "bg-raised text-fg" : "text-fg-2 hover:bg-raised hover:text-fg",
          )}
        >
          {e.label}
        </button>
      ))}
    </div>
  );
}

/** The content of one section: this screen's own, else what its owning area registered. */
function SectionBody({ id, workspace, connection }: { id: string; workspace: Workspace | null; connection: string | number | null }) {
  if (id === "general") return <GeneralSection />;
  if (id === "focus") return <FocusBlocksSection />;
  if (id === "appearance") return <AppearanceSection />;
  if (id === "account") return <AccountSection />;
  if (id === "connections") return connection === null ? <ConnectionsList /> : <ConnectionDetail connectionId={String(connection)} />;
  if (id === "integrations") return <IntegrationsSection />;
  if (id === "notifications") return <NotificationsSection />;
  if (id === "space.integrations" && workspace) return <SpaceIntegrationsSection workspace={workspace} />;
  if (id === "space.missive" && workspace) return <SpaceMissiveSection workspace={workspace} />;
  if (id === "space.boards") return workspace ? <SpaceBoardsSection workspace={workspace} /> : <PersonalBoardsSection />;
  if (id === "calendar") {
    return (
      <div className="flex flex-col gap-8">
        <settingsPieces.Slot name="appleCalendarCard" />
        <SettingsBlock title={T.reminders}>
          <settingsPieces.Slot name="remindersCard" />
        </SettingsBlock>
      </div>
    );
  }
  const Owned = sectionContent(id) ?? (id.startsWith("space.") && workspace ? sectionContent("space.*") : null);
  // A section may be a module of its own, loaded when first opened: the rest of the screen stays.
  return Owned ? (
    <Suspense fallback={<Spinner />}>
      {/* eslint-disable-next-line react-hooks/static-components -- a registered component, the same one on every drawing */}
      <Owned section={id} workspace={workspace} />
    </Suspense>
  ) : null;
}

export function SettingsContent() {
  const stored = useUiStore((s) => s.settingsSection);
  const connection = useUiStore((s) => s.settingsConnection);
  const space = useCurrentSpace();
  const workspace = space.kind === "team" ? space.workspace : null;
  const apple = useAppleAvailable();
  const personal = useMemo(() => personalSections(apple), [apple]);
  const ofSpace = useMemo(() => spaceSections(workspace), [workspace]);
  const shown = shownSection(stored, personal, ofSpace);
  // Rebuilt whenever the section changes; for connections also per connection, for space sections per space.
  const contentKey = `${shown}|${shown === "connections" ? String(connection) : ""}|${shown.startsWith("space.") ? String(workspace?.id ?? "personal") : ""}`;

  const spaceTitle = workspace?.name ?? spaceTexts.personal;

  // Beside the content while the screen has room for both; above it, as one choice, when it has not
  // (a narrow window, a large app size), so a section is never squeezed into a sliver.
  return (
    <div className="@container h-full min-h-0" data-testid="settings-screen">
      <div className="flex h-full min-h-0 flex-col gap-4 p-4 @3xl:flex-row @3xl:gap-6 @3xl:p-6">
        <nav aria-label={T.navigation} className="flex shrink-0 flex-col @3xl:w-52 @3xl:overflow-y-auto">
          <label className="flex items-center gap-2 @3xl:hidden">
            <span className="sr-only">{T.sectionChoice}</span>
            <select
              value={shown}
              onChange={(e) => openSettingsSection(e.target.value)}
              className="h-9 min-w-0 flex-1 rounded-[10px] border border-line bg-surface px-3 text-[13px] text-fg"
            >
              {(
                [
                  [T.you, personal],
                  [spaceTitle, ofSpace],
                ] as const
              ).map(([title, entries], group) => (
                <optgroup key={group} label={title}>
                  {entries.map((e) => (
                    <option key={e.id} value={e.id}>
                      {e.label}
                    </option>
                  ))}
                </optgroup>
              ))}
            </select>
          </label>
          <div className="hidden flex-col gap-5 @3xl:flex">
            <NavGroup title={T.you} entries={personal} shown={shown} />
            <NavGroup
              title={
                <>
                  <SpaceBadge workspace={workspace} size={16} />
                  <span className="normal-case">{spaceTitle}</span>
                </>
              }
              entries={ofSpace}
              shown={shown}
            />
          </div>
        </nav>
        <Surface className="min-h-0 min-w-0 flex-1 overflow-y-auto p-4 @3xl:p-6">
          <motion.div key={contentKey} initial={{ opacity: 0 }} animate={{ opacity: 1 }} transition={motionEnter} className="mx-auto max-w-[720px]">
            <SectionBody id={shown} workspace={workspace} connection={connection} />
          </motion.div>
        </Surface>
      </div>
    </div>
  );
}

export function SettingsScreen() {
  return (
    <SettingsDialogs>
      <SettingsContent />
    </SettingsDialogs>
  );
}
