// The space switcher: the current space's badge and name, and a menu of spaces.
import { Check, ChevronDown, Plus, Ticket } from "lucide-react";
import { useRef, useState } from "react";
import { classNames, Dialog, useDismiss } from "../../core/kit/index.ts";
import type { Workspace } from "../../core/hub/records.ts";
import { VantleMark } from "../account/SignInScreen.tsx";
import { useCurrentSpace, useSpaceReady, useWorkspaces, switchSpace } from "../../core/spaces/hooks.ts";
import { nameInitials, workspaceColor } from "../../core/spaces/model.ts";
import { spaceTexts as t } from "../../core/spaces/texts.ts";
import { JoinSpaceForm, NewSpaceForm, registeredSpaceForms } from "../../core/spaces/SpaceForms.tsx";
import { isSpaceIconName, spaceIcons } from "../../core/spaces/icons.ts";

export function SpaceBadge({ workspace, size = 22 }: { workspace: Workspace | null; size?: number }) {
  const [logoFailed, setLogoFailed] = useState(false);
  if (!workspace) {
    // The personal space: a small ring.
    return (
      <span aria-hidden className="inline-flex shrink-0 items-center justify-center" style={{ width: size, height: size }}>
        <span className="rounded-full border-2 border-fg-3" style={{ width: size * 0.55, height: size * 0.55 }} />
      </span>
    );
  }
  const color = workspaceColor(workspace);
  if (workspace.logo_url && !logoFailed) {
    return <img src={workspace.logo_url} alt="" width={size} height={size} className="shrink-0 rounded-md object-cover" onError={() => setLogoFailed(true)} />;
  }
  if (workspace.icon) {
    const Icon = isSpaceIconName(workspace.icon) ? spaceIcons[workspace.icon] : null;
    return (
      <span
        aria-hidden
        data-icon={workspace.icon}
        className="inline-flex shrink-0 items-center justify-center rounded-md"
        style={{ width: size, height: size, background: `color-mix(in srgb, ${color} 22%, transparent)`, color, fontSize: size * 0.6 }}
      >
        {Icon ? <Icon size={Math.round(size * 0.62)} /> : workspace.icon}
      </span>
    );
  }
  return (
    <span
      aria-hidden
      className="inline-flex shrink-0 items-center justify-center rounded-md text-[10px] font-semibold text-[#0E0E12]"
      style={{ width: size, height: size, background: color }}
    >
      {nameInitials(workspace.name)}
    </span>
  );
}

export function SpaceSwitcher({ iconOnly = false }: { iconOnly?: boolean }) {
  const ready = useSpaceReady();
  const { data: workspaces } = useWorkspaces();
  const space = useCurrentSpace();
  const [open, setOpen] = useState(false);
  const [dialog, setDialog] = useState<"new" | "join" | null>(null);
  const forms = registeredSpaceForms();
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);

  useDismiss(
    open,
    (reason) => {
      setOpen(false);
      if (reason === "escape") button.current?.focus();
    },
    [menu, button],
  );

  if (!ready) return iconOnly ? null : <div className="skeleton h-9 rounded-lg" />;
  if (!workspaces || workspaces.length === 0) {
    if (iconOnly) return null;
    return (
      <div className="flex items-center gap-2 px-2 py-1.5">
        <VantleMark size={22} />
        <span className="text-[14px] font-semibold text-fg">Vantle</span>
      </div>
    );
  }
  const current = space.kind === "team" ? space.workspace : null;
  const name = current?.name ?? t.personal;
  const choose = (id: number | null) => {
    setOpen(false);
    if (id !== (current?.id ?? null)) switchSpace(id);
  };
  const item = (id: number | null, label: string, workspace: Workspace | null) => {
    const checked = id === (current?.id ?? null);
    return (
      <button
        key={id ?? "personal"}
        type="button"
        role="menuitemradio"
        aria-checked={checked}
        onClick={() => choose(id)}
        className="flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-left text-[13px] text-fg hover:bg-raised"
      >
        <SpaceBadge workspace={workspace} size={18} />
        <span className="min-w-0 flex-1 truncate">{label}</span>
        {checked && <Check size={14} aria-hidden className="text-focus" />}
      </button>
    );
  };

  return (
    <div className="relative">
      <button
        ref={button}
        type="button"
        aria-haspopup="menu"
        aria-expanded={open}
        title={iconOnly ? undefined : t.switchSpace}
        aria-label={iconOnly ? `Space: ${name}. ${t.switchSpace}` : undefined}
        onClick={() => setOpen((o) => !o)}
        className={classNames("flex items-center gap-2 rounded-lg text-left hover:bg-raised", iconOnly ? "h-10 px-2" : "w-full px-2 py-1.5")}
      >
        <SpaceBadge workspace={current} />
        {!iconOnly && <span className="min-w-0 flex-1 truncate text-[13.5px] font-medium text-fg">{name}</span>}
        <ChevronDown size={14} aria-hidden className="text-fg-3" />
      </button>
      {open && (
        <div
          ref={menu}
          role="menu"
          aria-label={t.spaceHeading}
          className="absolute top-full left-0 z-50 mt-1 w-60 rounded-xl border border-line bg-surface p-1.5 shadow-2xl"
        >
          <div className="px-2 pt-1 pb-1.5 text-[11px] font-medium tracking-[0.08em] text-fg-3 uppercase">{t.spaceHeading}</div>
          {item(null, t.personal, null)}
          {workspaces.map((w) => item(w.id, w.name, w))}
          <div className="my-1 border-t border-line" />
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              setOpen(false);
              setDialog("new");
            }}
            className="flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-[13px] text-fg-2 hover:bg-raised hover:text-fg"
          >
            <Plus size={14} aria-hidden /> {t.newSpace}
          </button>
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              setOpen(false);
              setDialog("join");
            }}
            className="flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-[13px] text-fg-2 hover:bg-raised hover:text-fg"
          >
            <Ticket size={14} aria-hidden /> {t.joinSpace}
          </button>
        </div>
      )}
      <Dialog
        open={dialog === "new"}
        onClose={() => setDialog(null)}
        title={forms?.createTitle ?? t.newSpaceTitle}
        description={forms?.createBody ?? t.newSpaceBody}
      >
        {forms ? <forms.create onDone={() => setDialog(null)} /> : <NewSpaceForm onDone={() => setDialog(null)} />}
      </Dialog>
      <Dialog open={dialog === "join"} onClose={() => setDialog(null)} title={forms?.joinTitle ?? t.joinTitle} description={forms?.joinBody ?? t.joinBody}>
        {forms ? <forms.join onDone={() => setDialog(null)} /> : <JoinSpaceForm onDone={() => setDialog(null)} />}
      </Dialog>
    </div>
  );
}
