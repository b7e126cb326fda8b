// Slots: where a lower floor draws components that a higher one puts in as it loads. A slot set
// names its slots and the props each is drawn with; a slot draws whatever fills it, in the order
// filled, and nothing (or its fallback) while empty. Filling or emptying a slot redraws every place
// that draws it, so the order in which areas load does not matter.
import { useSyncExternalStore, type ComponentType, type JSX, type ReactNode } from "react";
import { joinResetAll } from "./linkSet.ts";

/** A set of slots, each named with the props its components are drawn with. */
export interface SlotSet<P extends object> {
  /** Puts a component into a slot; answers the function that takes it out again. */
  fill<K extends keyof P>(name: K, component: ComponentType<P[K]>): () => void;
  /** Draws the slot's components with the props given; `fallback` stands in while the slot is empty. */
  Slot<K extends keyof P>(props: { name: K; fallback?: ReactNode } & P[K]): JSX.Element;
  /** Whether anything fills the slot; a component that asks redraws when that changes. */
  useFilled(name: keyof P): boolean;
}

type Filled<P> = { [K in keyof P]?: readonly ComponentType<P[K]>[] };

export function slotSet<P extends object>(): SlotSet<P> {
  let filled: Filled<P> = {};
  const listeners = new Set<() => void>();
  const change = (next: Filled<P>) => {
    filled = next;
    for (const listener of [...listeners]) listener();
  };
  const subscribe = (listener: () => void) => {
    listeners.add(listener);
    return () => void listeners.delete(listener);
  };
  const useFilledSlots = () => useSyncExternalStore(subscribe, () => filled);

  function fill<K extends keyof P>(name: K, component: ComponentType<P[K]>): () => void {
    change({ ...filled, [name]: [...(filled[name] ?? []), component] });
    return () => change({ ...filled, [name]: (filled[name] ?? []).filter((c) => c !== component) });
  }

  function Slot<K extends keyof P>({ name, fallback = null, ...props }: { name: K; fallback?: ReactNode } & P[K]) {
    const list = useFilledSlots()[name] ?? [];
    if (list.length === 0) return <>{fallback}</>;
    return (
      <>
        {list.map((C, i) => (
          <C key={i} {...(props as unknown as P[K] & JSX.IntrinsicAttributes)} />
        ))}
      </>
    );
  }

  const useFilled = (name: keyof P) => (useFilledSlots()[name]?.length ?? 0) > 0;

  joinResetAll(() => {
    if (Object.keys(filled).length > 0) change({});
  });
  return { fill, Slot, useFilled };
}
