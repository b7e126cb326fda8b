// @vitest-environment jsdom
// The standalone break: its countdown, the next block's task, and the buttons that end it.
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import type { User } from "../../core/hub/records.ts";
import { userSettingsDefaults } from "../../core/hub/settings.ts";
import { cachedBreak, setBreak } from "../chain.ts";
import type { Break } from "../../core/hub/sessionTypes.ts";
import { flush, timerBed } from "../test/bed.ts";
import { session, T0 } from "../test/recordingHub.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { BreakView } from "./BreakView.tsx";

const bed = timerBed();
const M = 60_000;
const me: User = { id: 1, name: "Ada", email: "ada@example.com", email_verified_at: null, settings: { ...userSettingsDefaults, blocks: true } };
const withTask: Break = {
  until: T0 + 10 * M,
  minutes: 10,
  connection_id: "1",
  board_id: "b1",
  board_name: "Client work",
  task_id: "t1",
  task_title: "Write the report",
};
const bare: Break = { until: T0 + 10 * M, minutes: 10 };

beforeEach(() => {
  bed.qc.setDefaultOptions({ queries: { retry: false, staleTime: Infinity } });
  bed.qc.setQueryData(["me"], me);
  bed.hub.answer("skipBreak", () => undefined);
  bed.hub.answer("activeState", () => ({ session: null, break: null, held: null }));
});
afterEach(() => cleanup());

const wrap = ({ children }: { children: ReactNode }) => <QueryClientProvider client={bed.qc}>{children}</QueryClientProvider>;
const show = (pause: Break) => {
  setBreak(pause);
  return render(<BreakView pause={pause} />, { wrapper: wrap });
};

describe("standalone break", () => {
  it("counts down to its end and ends early with Skip break", async () => {
    vi.setSystemTime(T0 + 4 * M);
    show(withTask);
    expect(screen.getByText("10 minute break")).toBeInTheDocument();
    expect(screen.getByText("Step away from the screen")).toBeInTheDocument();
    expect(screen.getByText("06:00")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Skip break" }));
    await act(flush);
    expect(bed.hub.of("skipBreak")).toHaveLength(1);
    expect(cachedBreak()).toBeNull();
  });

  it.each([
    ["with a task", withTask, "Pick another task"],
    ["without one", bare, "Back to it"],
  ])("once over %s offers its way back, which ends it", async (_name, pause, label) => {
    vi.setSystemTime(T0 + 11 * M);
    show(pause);
    expect(screen.getByText("Break’s over")).toBeInTheDocument();
    expect(screen.getByText("Ready when you are")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Skip break" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: label }));
    await act(flush);
    expect(bed.hub.of("skipBreak")).toHaveLength(1);
  });

  it("starts the next block on the break's task with the start options", async () => {
    vi.setSystemTime(T0 + 11 * M);
    bed.hub.answer("startSession", () => session());
    useUiStore.setState({ startMode: "allotted", allotment: 45 });
    show(withTask);
    expect(screen.queryByText("Next block on “Write the report”")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Next block on “Write the report”" }));
    await act(flush);
    expect(bed.hub.of("startSession")[0]?.args[0]).toMatchObject({ connection_id: "1", board_id: "b1", task_id: "t1", mode: "allotted", work_minutes: 45 });
  });

  it("offers no next block without a task", () => {
    show(bare);
    expect(screen.queryByRole("button", { name: /^Next block on/ })).toBeNull();
  });
});
