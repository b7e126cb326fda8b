// The card under the mouse pointer, for the keys that act on "the card pointed at", and how often
// the open-in-provider key has acted on it ("vantle.pointedOpens"): from 3 on the board stops hinting.
import { useSyncExternalStore } from "react";

export interface PointedCard {
  connection_id: number | string;
  board_id: string;
  task_id: string;
}

export const POINTED_OPENS_KEY = "vantle.pointedOpens";
const ENOUGH = 3;

let pointed: PointedCard | null = null;
const listeners = new Set<() => void>();
const tell = () => listeners.forEach((l) => l());

const same = (a: PointedCard, b: PointedCard) => String(a.connection_id) === String(b.connection_id) && a.board_id === b.board_id && a.task_id === b.task_id;

export const pointedCard = (): PointedCard | null => pointed;

/** A card the pointer entered. */
export function pointAt(card: PointedCard): void {
  pointed = card;
}

/** The pointer left a card: forgotten only when it is still the pointed one. */
export function pointAway(card: PointedCard): void {
  if (pointed && same(pointed, card)) pointed = null;
}

/** How often the key acted on the pointed card; an unreadable count reads as none. */
export function pointedOpens(): number {
  try {
    const n = Number.parseInt(localStorage.getItem(POINTED_OPENS_KEY) ?? "", 10);
    return Number.isFinite(n) && n > 0 ? n : 0;
  } catch {
    return 0;
  }
}

export function countPointedOpen(): void {
  try {
    localStorage.setItem(POINTED_OPENS_KEY, String(pointedOpens() + 1));
  } catch {
    // Storage refused: the hint simply keeps showing.
  }
  tell();
}

export const pointedEnough = (): boolean => pointedOpens() >= ENOUGH;

/** `pointedEnough` for components, following the count as it goes up. */
export function usePointedEnough(): boolean {
  return useSyncExternalStore((listener) => {
    listeners.add(listener);
    const onStorage = (e: StorageEvent) => e.key === POINTED_OPENS_KEY && listener();
    window.addEventListener("storage", onStorage);
    return () => {
      listeners.delete(listener);
      window.removeEventListener("storage", onStorage);
    };
  }, pointedEnough);
}
