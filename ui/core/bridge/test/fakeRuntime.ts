// A stand-in for the framework's injected runtime: records every call and lets a test decide each
// command's answer and deliver events.
import { vi } from "vitest";
import type { VantleRuntime } from "../host";

type Answer = (args: Record<string, unknown> | undefined) => unknown;
type Handler = (e: { event: string; payload: unknown }) => void;

export interface FakeRuntime extends VantleRuntime {
  invoke: ReturnType<typeof vi.fn<VantleRuntime["invoke"]>>;
  listen: ReturnType<typeof vi.fn<VantleRuntime["listen"]>>;
  emit: ReturnType<typeof vi.fn<VantleRuntime["emit"]>>;
  /** Sets the answer of a command: a value resolves, a thrown error rejects. */
  answer(command: string, answer: Answer): void;
  /** Delivers an event to the listeners registered for it. */
  deliver(event: string, payload?: unknown): void;
  /** Live listeners per event. */
  listeners(event: string): number;
  /** The commands sent, in order, with their arguments. */
  sent(): Array<[string, Record<string, unknown> | undefined]>;
}

export function fakeRuntime(label = "main"): FakeRuntime {
  const answers = new Map<string, Answer>();
  const handlers = new Map<string, Set<Handler>>();
  const fake = {
    label,
    answer(command: string, answer: Answer) {
      answers.set(command, answer);
    },
    deliver(event: string, payload: unknown = null) {
      for (const h of handlers.get(event) ?? []) h({ event, payload });
    },
    listeners(event: string) {
      return handlers.get(event)?.size ?? 0;
    },
    sent() {
      return fake.invoke.mock.calls.map(([c, a]) => [c, a] as [string, Record<string, unknown> | undefined]);
    },
    invoke: vi.fn<VantleRuntime["invoke"]>(async (command, args) => {
      const answer = answers.get(command);
      return answer ? answer(args) : null;
    }),
    listen: vi.fn<VantleRuntime["listen"]>(async (event, handler) => {
      let set = handlers.get(event);
      if (!set) handlers.set(event, (set = new Set()));
      set.add(handler);
      return () => {
        set.delete(handler);
      };
    }),
    emit: vi.fn<VantleRuntime["emit"]>(async () => {}),
    emitTo: vi.fn<VantleRuntime["emitTo"]>(async () => {}),
  };
  return fake as FakeRuntime;
}

/** Lets every pending promise callback run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 10; i++) await Promise.resolve();
  await new Promise((resolve) => setTimeout(resolve, 0));
}
