// @vitest-environment jsdom
// The not-billed badge names the reason a board's time is not billed, with the longer reason on hover.
import { cleanup, render, screen } from "@testing-library/react";
import type { Board } from "../core/hub/records.ts";
import { NotBilledBadge } from "./NotBilledBadge.tsx";

afterEach(() => cleanup());
type B = Pick<Board, "link" | "time_only"> & { job?: Board["job"] };
const job = (over: Partial<NonNullable<Board["job"]>>) => ({ quote: null, prices_hidden: false, bill_travel: false, ...over }) as NonNullable<Board["job"]>;

describe("the not-billed badge", () => {
  it.each<[string, B, string | null, string, RegExp]>([
    ["a time-only board", { link: null, time_only: true }, null, "Time only", /track time only\. An entry can still be converted to money\./],
    ["a quoted job's card", { link: null, time_only: false, job: job({ quote: 400 }) }, null, "Covered by the quote", /counts against the quote/],
    [
      "a job with its prices hidden",
      { link: null, time_only: false, job: job({ prices_hidden: true }) },
      null,
      "Covered by the quote",
      /not billed by the hour/,
    ],
    ["a board with no customer", { link: null, time_only: false }, null, "No customer", /Link one in Settings → Boards/],
    ["travel on a job that does not bill it", { link: null, time_only: true, job: job({}) }, "travel", "Travel, not billed", /“Bill travel by the hour”/],
  ])("%s", (_n, board, kind, label, title) => {
    render(<NotBilledBadge board={board} kind={kind} />);
    const badge = screen.getByText(label);
    expect(badge.getAttribute("title")).toMatch(title);
  });
});
