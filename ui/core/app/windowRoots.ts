// The root of each window kind, registered by the set of areas that window loads; boot draws it.
import type { ComponentType } from "react";
import type { WindowKind } from "./windows.ts";

const roots: Partial<Record<WindowKind["kind"], ComponentType>> = {};

export function registerWindowRoot(kind: WindowKind["kind"], root: ComponentType): void {
  roots[kind] = root;
}

export function windowRoot(kind: WindowKind["kind"]): ComponentType | undefined {
  return roots[kind];
}
