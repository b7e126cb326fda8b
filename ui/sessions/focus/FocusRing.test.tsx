// @vitest-environment jsdom
// The Focus ring looks at the time every animation frame, yet its glowing arc is only drawn again when
// it has visibly moved: a frame-by-frame page must not repaint the arc sixty times a second.
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, render, screen } from "@testing-library/react";
import type { User } from "../../core/hub/records.ts";
import { userSettingsDefaults } from "../../core/hub/settings.ts";
import { timerBed } from "../test/bed.ts";
import { session, T0 } from "../test/recordingHub.ts";
import { FocusRing } from "./FocusRing.tsx";

const bed = timerBed();
const me: User = { id: 1, name: "Ada", email: "ada@example.com", email_verified_at: null, settings: { ...userSettingsDefaults } };
afterEach(() => cleanup());

function watch(element: Element) {
  const changes: string[] = [];
  const observer = new MutationObserver((records) => {
    for (const r of records) if (r.attributeName === "d") changes.push((r.target as Element).getAttribute("d") ?? "");
  });
  observer.observe(element, { attributes: true, attributeFilter: ["d"] });
  return { changes, stop: () => observer.disconnect() };
}

describe("the Focus ring's drawing", () => {
  it.each([
    // A 25-minute block moves about 0.65 units a second: a drawing a second.
    ["a pomodoro block", session({ started_at: T0 - 5 * 60_000, events: [{ type: "start", at: T0 - 5 * 60_000 }] }), 2, 4],
    // A one-minute allotment goes round in a minute: its arc would move a unit every ~61 ms, and the
    // face is drawn every tenth of a second.
    ["a one-minute allotment", session({ mode: "allotted", work_minutes: 1, started_at: T0 - 10_000, events: [{ type: "start", at: T0 - 10_000 }] }), 25, 31],
  ])("%s is drawn at its own pace while the clock ticks each second", async (_n, s, fewest, most) => {
    bed.qc.setQueryData(["me"], me);
    render(
      <QueryClientProvider client={bed.qc}>
        <FocusRing session={s} />
      </QueryClientProvider>,
    );
    const arc = document.querySelector('[data-part="focus"]')!;
    const first = arc.getAttribute("d");
    const clocks = new Set([screen.getByTestId("ring-clock").textContent]);
    const seen = watch(arc);
    for (let i = 0; i < 180; i++) {
      await act(async () => {
        await vi.advanceTimersByTimeAsync(1000 / 60);
      });
      clocks.add(screen.getByTestId("ring-clock").textContent);
    }
    seen.stop();
    expect(clocks.size).toBeGreaterThanOrEqual(3);
    expect(seen.changes.length).toBeGreaterThanOrEqual(fewest);
    expect(seen.changes.length).toBeLessThanOrEqual(most);
    expect(arc.getAttribute("d")).not.toBe(first);
  });
});
