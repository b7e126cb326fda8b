// Which window this page is in, told by the URL fragment.

export type WindowKind = { kind: "main" } | { kind: "quick" } | { kind: "mini" } | { kind: "team"; workspaceId: number };

export function windowKind(fragment: string): WindowKind {
  if (fragment === "#quick") return { kind: "quick" };
  if (fragment === "#mini") return { kind: "mini" };
  const team = /^#team=(\d+)$/.exec(fragment);
  if (team) {
    const id = Number(team[1]);
    if (Number.isSafeInteger(id)) return { kind: "team", workspaceId: id };
  }
  return { kind: "main" };
}

/** The main layout's compact form below this width. */
export const compactBelowPx = 640;
export const isCompactWidth = (width: number) => width < compactBelowPx;
