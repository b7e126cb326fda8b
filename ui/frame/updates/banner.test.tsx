// @vitest-environment jsdom
// The ready update's banner: nothing before the update is ready; then its version, its notes, a word
// about a running timer, and "Restart" restarting into it (or telling the user when it cannot).
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { running, timerBed } from "../../sessions/test/bed.ts";
import { session } from "../../sessions/test/recordingHub.ts";
import { useToastStore } from "../../core/toast/store.ts";
import { UpdateBanner } from "./UpdateBanner.tsx";
import { updaterIdle, useUpdaterStatus } from "./store.ts";
import { updateDeps } from "./updates.ts";

const bed = timerBed();
const wrap = ({ children }: { children: ReactNode }) => <QueryClientProvider client={bed.qc}>{children}</QueryClientProvider>;

afterEach(() => cleanup());

describe("UpdateBanner", () => {
  it.each(["idle", "checking", "current", "downloading", "error"] as const)("shows nothing in phase %s", (phase) => {
    useUpdaterStatus.setState({ ...updaterIdle, phase, version: "0.19.0" });
    const { container } = render(<UpdateBanner />, { wrapper: wrap });
    expect(container.textContent).toBe("");
  });

  it.each([
    ["without a timer", false, "Faster boards.", ["Vantle 0.19.0 is ready", "Faster boards."], ["Your timer keeps running"]],
    ["with a running timer and no notes", true, null, ["Vantle 0.19.0 is ready", "Your timer keeps running"], ["Faster boards."]],
  ])("when ready %s shows what applies", (_name, timer, notes, shown, hidden) => {
    if (timer) act(() => running(session()));
    useUpdaterStatus.setState({ ...updaterIdle, phase: "ready", version: "0.19.0", notes });
    render(<UpdateBanner />, { wrapper: wrap });
    for (const text of shown) expect(screen.getByText(text)).toBeInTheDocument();
    for (const text of hidden) expect(screen.queryByText(text)).toBeNull();
  });

  it.each([
    ["relaunches", true, []],
    ["tells the user when neither restart works", false, ["Vantle couldn’t restart by itself. Quit Vantle and open it again to finish the update."]],
  ])("Restart %s", async (_name, works, told) => {
    const calls: string[] = [];
    updateDeps.set({
      inShell: true,
      log: () => {},
      relaunch: async () => {
        calls.push("relaunch");
        if (!works) throw "no app folder";
      },
      processRestart: async () => {
        calls.push("restart");
        throw new Error("no");
      },
    });
    useUpdaterStatus.setState({ ...updaterIdle, phase: "ready", version: "0.19.0" });
    render(<UpdateBanner />, { wrapper: wrap });
    fireEvent.click(screen.getByRole("button", { name: "Restart" }));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(calls).toEqual(works ? ["relaunch"] : ["relaunch", "restart"]);
    expect(useToastStore.getState().toasts.map((t) => t.message)).toEqual(told);
  });
});
