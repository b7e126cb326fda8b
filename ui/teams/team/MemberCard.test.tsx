// @vitest-environment jsdom
// A member card's avatar drags onto a shared board's queue builder, and only where it may.
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { PresenceRow } from "../../core/hub/records.ts";
import { MemberCard } from "./MemberCard.tsx";

const row: PresenceRow = {
  user_id: 7,
  name: "Bo Lind",
  role: "member",
  colour: null,
  state: "idle",
  session: null,
  break_until: null,
  break_minutes: null,
  last_active_at: null,
  today: { focus_seconds: 0, blocks: 0 },
};

afterEach(cleanup);

describe("a member card's avatar", () => {
  it.each([
    [true, [["application/x-vantle-member", "7"]], "copy"],
    [false, [], undefined],
  ])("draggable %s carries the member", (draggable, carried, effect) => {
    render(<MemberCard row={row} now={Date.UTC(2026, 0, 5, 9)} startOfToday={Date.UTC(2026, 0, 5)} own={false} role="owner" draggable={draggable} />);
    const avatar = screen.getByTestId("member-avatar");
    expect(avatar.getAttribute("draggable")).toBe(String(draggable));
    const data: [string, string][] = [];
    const dataTransfer = { setData: (type: string, value: string) => data.push([type, value]), effectAllowed: undefined as string | undefined };
    fireEvent.dragStart(avatar, { dataTransfer });
    expect(data).toEqual(carried);
    expect(dataTransfer.effectAllowed).toBe(effect);
  });
});
