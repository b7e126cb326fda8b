import { describe, expect, it } from "vitest";
import type { PresenceRow, Rhythm, Session, SessionEvent } from "../../core/hub/records.ts";
import { formatInviteCode } from "../../core/spaces/model.ts";
import {
  assigneeStack,
  cardGlowShadow,
  cardNow,
  glowInitials,
  peopleChips,
  rowGlowBar,
  togglePerson,
  canEditColour,
  canManageTeams,
  cardView,
  checkRhythm,
  copyChain,
  currencyError,
  currencyInput,
  inviteExpiry,
  isSingleGrapheme,
  lastActiveText,
  loneNote,
  membersShown,
  onTopFromStored,
  presenceState,
  stepWeek,
  teamColour,
  teamWindowHeight,
  teamWindowWidth,
  todayText,
  weekLabel,
  weekStart,
  withOwnRow,
} from "./rules.ts";

const t = Date.UTC(2026, 0, 12, 9, 0, 0);
const M = 60_000;
const at = (min: number) => t + min * M;
const ev = (type: string, min: number, extra: Partial<SessionEvent> = {}): SessionEvent => ({ type, at: at(min), ...extra });
const tap: Rhythm = { work_minutes: 25, short_break_minutes: 5, long_break_minutes: 15, long_break_every: 4, flow_break_ratio: 5, changeover: "tap" };

function session(events: SessionEvent[], over: Partial<Session> = {}): Session {
  return {
    id: 1,
    connection_id: "1",
    board_id: "b",
    board_name: "Launch",
    task_id: "t",
    task_title: "Copy",
    description: null,
    mode: "pomodoro",
    work_minutes: 25,
    rhythm: null,
    run_id: null,
    kind: null,
    events,
    status: "running",
    private: false,
    started_at: events[0]?.at ?? t,
    ended_at: null,
    ...over,
  };
}

function row(over: Partial<PresenceRow> = {}): PresenceRow {
  return { user_id: 1, name: "Ada", colour: null, state: "idle", session: null, break_until: null, break_minutes: null, last_active_at: null, ...over };
}

describe("presence fold", () => {
  it.each([
    ["a focusing session", row({ session: session([ev("start", 0)]) }), "on"],
    ["a paused one", row({ session: session([ev("start", 0), ev("pause", 5)]) }), "paused"],
    ["a session's break", row({ session: session([ev("start", 0)], { rhythm: tap }) }), "break"],
    ["a parked session", row({ session: session([ev("start", 0), ev("park", 5)], { rhythm: tap }) }), "idle"],
    ["no session with break_until ahead", row({ break_until: at(30) }), "break"],
    ["no session with break_until passed", row({ break_until: at(10) }), "idle"],
  ])("%s glows %s", (_what, r, glow) => {
    const now = r.session?.rhythm ? at(27) : at(20);
    expect(presenceState(r, now)).toBe(glow);
  });
});

describe("member list", () => {
  const people = (n: number) => Array.from({ length: n }, (_, i) => row({ user_id: i + 1, name: `P${i + 1}` }));
  it("keeps roster order for 6, sorts by glow and shows +1 more for 7", () => {
    const six = people(6);
    six[5] = { ...six[5], session: session([ev("start", 0)]) };
    expect(membersShown(six, at(10), false)).toEqual({ shown: six, more: 0 });
    const seven = people(7);
    seven[6] = { ...seven[6], session: session([ev("start", 0)]) };
    seven[4] = { ...seven[4], break_until: at(30) };
    const { shown, more } = membersShown(seven, at(10), false);
    expect(shown.map((r) => r.name)).toEqual(["P7", "P5", "P1", "P2", "P3", "P4"]);
    expect(more).toBe(1);
    expect(membersShown(seven, at(10), true).shown).toHaveLength(7);
  });
});

describe("member card", () => {
  it.each([
    ["focus with time left", row({ session: session([ev("start", 0)]) }), at(10), { time: "15:00", label: "Focus · left", colour: "focus" }],
    ["open mode elapsed", row({ session: session([ev("start", 0)], { mode: "open" }) }), at(10), { time: "10:00", label: "Focus · elapsed" }],
    ["travel", row({ session: session([ev("start", 0)], { mode: "open", kind: "travel" }) }), at(10), { label: "Travelling", colour: "break" }],
    ["paused", row({ session: session([ev("start", 0), ev("pause", 5)]) }), at(7), { time: "02:00", label: "Interrupted", colour: "coral", dim: true }],
    ["bell", row({ session: session([ev("start", 0)]) }), at(26), { time: "00:00", label: "Block complete" }],
    [
      "flow overtime",
      row({ session: session([ev("start", 0), ev("overtime", 26)]) }),
      at(30),
      { time: "+05:00", label: "Flow overtime", colour: "flow", full: true },
    ],
    [
      "allotted overtime",
      row({ session: session([ev("start", 0), ev("overtime", 26)], { mode: "allotted" }) }),
      at(30),
      { label: "Over allotment", colour: "amber" },
    ],
    ["a session's break", row({ session: session([ev("start", 0)], { rhythm: tap }) }), at(27), { time: "03:00", label: "On a break", colour: "break" }],
    ["break over", row({ session: session([ev("start", 0)], { rhythm: tap }) }), at(31), { time: "00:00", label: "On a break" }],
    ["standalone break 2 of 5 left", row({ break_until: at(2), break_minutes: 5 }), at(0), { time: "02:00", label: "On a break", arc: 0.4 }],
    ["standalone break of unknown length", row({ break_until: at(1), break_minutes: null }), at(0), { arc: 0.2 }],
    ["idle", row(), at(0), { state: "idle", time: null, colour: "muted" }],
  ])("%s", (_what, r, now, expected) => {
    const view = cardView(r, now);
    expect(view).toMatchObject(expected);
    if ("arc" in expected) expect(view.arc).toBeCloseTo(expected.arc as number, 5);
  });

  it.each([
    [row({ break_until: at(5) }), "Stepped away after a block"],
    [row({ last_active_at: null }), "Not active today"],
    [row({ last_active_at: new Date(at(-600)).toISOString() }), "Not active today"],
    [row({ last_active_at: new Date(at(-0.5)).toISOString() }), "Last active just now"],
    [row({ last_active_at: new Date(at(-42)).toISOString() }), "Last active 42m ago"],
    [row({ last_active_at: new Date(at(-150)).toISOString() }), "Last active 2h ago"],
  ])("last activity %#", (r, text) => {
    expect(lastActiveText(r, at(0), at(-540))).toBe(text);
  });

  it.each([
    [row({ today: { focus_seconds: 30, blocks: 0 } }), "0m"],
    [row({ today: { focus_seconds: 3600, blocks: 1 } }), "1h · 1 block"],
    [row({ today: { focus_seconds: 1500, blocks: 2 }, session: session([ev("start", 0)]) }), "35m · 2 blocks"],
  ])("today %#", (r, text) => {
    expect(todayText(r, at(10))).toBe(text);
  });

  it("puts the user's own row first and follows the local session", () => {
    const hubOwn = row({ user_id: 2, session: session([ev("start", 0)], { id: 9 }) });
    const rows = [row({ user_id: 1 }), hubOwn];
    const local = session([ev("start", 3)], { id: 10 });
    expect(withOwnRow(rows, 2, { loaded: false, session: null, onSpaceBoard: false, breakRunning: false })[0]).toBe(hubOwn);
    expect(withOwnRow(rows, 2, { loaded: true, session: local, onSpaceBoard: true, breakRunning: false })[0].session?.id).toBe(10);
    expect(withOwnRow(rows, 2, { loaded: true, session: local, onSpaceBoard: false, breakRunning: false })[0].session?.id).toBe(9);
    expect(withOwnRow(rows, 2, { loaded: true, session: null, onSpaceBoard: false, breakRunning: true })[0].session).toBeNull();
    expect(withOwnRow(rows, 2, { loaded: true, session: null, onSpaceBoard: false, breakRunning: false })[0]).toMatchObject({
      session: null,
      break_until: null,
    });
  });
});

describe("notes and roles", () => {
  it.each([
    [{ role: "member", timer_visibility: "managers_only", member_count: 4 }, 1, "Timers in this team are visible to managers only, so you see just your own."],
    [
      { role: "owner", timer_visibility: "everyone", member_count: 1 },
      1,
      "It’s just you so far. Invite teammates from Manage and their timers appear here, live.",
    ],
    [{ role: "member", timer_visibility: "everyone", member_count: 1 }, 1, "It’s just you so far."],
    [{ role: "member", timer_visibility: "members_see_members", member_count: 3 }, 1, "No one else’s timer is visible to you in this team."],
    [{ role: "owner", timer_visibility: "everyone", member_count: 3 }, 3, null],
  ] as const)("lone note %#", (w, visible, text) => {
    expect(loneNote(w, visible)).toBe(text);
  });

  it.each([
    ["owner", 5, 7, true, true],
    ["manager", 5, 7, true, true],
    ["member", 5, 7, false, false],
    ["member", 5, 5, false, true],
  ] as const)("a %s (%i) on %i's colour: teams %s, colour %s", (role, me, target, teams, colour) => {
    expect(canManageTeams(role)).toBe(teams);
    expect(canEditColour({ role, user_id: me }, target)).toBe(colour);
  });

  it("colours a team without its own colour from the palette at id × 3 mod 12", () => {
    expect(teamColour({ id: 1, colour: null })).toBe("#F0618B");
    expect(teamColour({ id: 4, colour: null })).toBe("#8B83F0");
    expect(teamColour({ id: 4, colour: "#123456" })).toBe("#123456");
  });
});

describe("invite codes and expiry", () => {
  it.each([
    ["abcde fghij-klmno pqrst uvw", "ABCDE-FGHIJ-KLMNO-PQRST"],
    ["<b>ab12</b>", "BAB12-B"],
    ["", ""],
  ])("formats %j", (typed, shown) => expect(formatInviteCode(typed)).toBe(shown));

  it.each([
    [null, "No expiry"],
    ["not a time", null],
    [new Date(t - 1).toISOString(), "Expired"],
    [new Date(t + 90 * M).toISOString(), "Expires in 1h"],
    [new Date(t + 12 * 60 * M).toISOString(), "Expires in 1 day"],
    [new Date(t + 7 * 24 * 60 * M).toISOString(), "Expires in 7 days"],
    [new Date(t + 20 * M).toISOString(), "Expires within the hour"],
  ])("expiry of %s", (expires, text) => expect(inviteExpiry(expires, t)).toBe(text));
});

describe("team window", () => {
  it.each([
    [1, 1, 2000, 264],
    [2, 1, 2000, 264],
    [3, 1, 2000, 508],
    [6, 1, 2000, 508],
    [7, 1, 2000, 752],
    [7, 0.9, 2000, 677],
    [7, 1.15, 2000, 865],
    [7, 1, 700, 660],
  ])("%i rows at %d on a %i-pixel screen is %i wide", (rows, scale, screen, width) => {
    expect(teamWindowWidth(rows, scale, screen)).toBe(width);
  });

  it.each([
    [100, 1, 1000, 240],
    [400, 1, 1000, 456],
    [400, 1.15, 1000, 524],
    [2000, 1, 1000, 960],
  ])("content %i at %d under %i gives %i high", (content, scale, screen, height) => {
    expect(teamWindowHeight(content, scale, screen)).toBe(height);
  });

  it.each([
    [null, true],
    ["false", false],
    ["true", true],
    ["junk", true],
  ])("stored %j keeps on top: %s", (stored, onTop) => {
    expect(onTopFromStored(stored)).toBe(onTop);
  });
});

describe("team week", () => {
  it("starts on Monday at local noon, across a change of clocks", () => {
    // Sunday 29 March 2026 is a clock change in much of Europe; the week still starts Monday 23rd.
    const start = weekStart(new Date(2026, 2, 29, 23, 30), 0);
    expect([start.getFullYear(), start.getMonth(), start.getDate(), start.getHours(), start.getDay()]).toEqual([2026, 2, 23, 12, 1]);
    const next = weekStart(new Date(2026, 2, 29, 23, 30), 1);
    expect([next.getDate(), next.getHours()]).toEqual([30, 12]);
    const monday = weekStart(new Date(2026, 2, 30, 0, 5), 0);
    expect(monday.getDate()).toBe(30);
  });

  it.each([
    [0, new Date(2026, 2, 2, 12), "This week"],
    [-1, new Date(2026, 2, 2, 12), "Last week"],
    [-2, new Date(2026, 2, 2, 12), "2 – 8 Mar"],
    [-3, new Date(2026, 2, 30, 12), "30 Mar – 5 Apr"],
  ])("labels offset %i", (offset, start, label) => expect(weekLabel(offset, start)).toBe(label));

  it("does not step past this week", () => {
    expect(stepWeek(0, 1)).toBe(0);
    expect(stepWeek(0, -1)).toBe(-1);
    expect(stepWeek(-1, 1)).toBe(0);
  });
});

describe("space settings fields", () => {
  it.each([
    ["eur", "EUR", null],
    ["EU", "EU", "Three letters, like GBP, EUR or USD."],
    ["e1r", "E1R", "Three letters, like GBP, EUR or USD."],
  ])("currency %j", (typed, shown, error) => {
    expect(currencyInput(typed)).toBe(shown);
    expect(currencyError(currencyInput(typed))).toBe(error);
  });

  it("checks block lengths and sends empty fields as null", () => {
    expect(checkRhythm({ work_minutes: "3", short_break_minutes: "", long_break_minutes: "", long_break_every: "" })).toEqual({
      errors: { work_minutes: "5–180 min, or empty for each member’s own." },
    });
    expect(checkRhythm({ work_minutes: "", short_break_minutes: "", long_break_minutes: "", long_break_every: "" })).toEqual({
      values: { work_minutes: null, short_break_minutes: null, long_break_minutes: null, long_break_every: null },
    });
    expect(checkRhythm({ work_minutes: "50", short_break_minutes: "10", long_break_minutes: "61", long_break_every: "0" })).toEqual({
      errors: { long_break_minutes: "1–60 min, or empty for each member’s own." },
    });
    expect(checkRhythm({ work_minutes: "2.5", short_break_minutes: "", long_break_minutes: "", long_break_every: "13" })).toEqual({
      errors: { work_minutes: "5–180 min, or empty for each member’s own.", long_break_every: "0–12 blocks, or empty for each member’s own." },
    });
  });

  it.each([
    ["🚀", true],
    ["👩‍👩‍👧", true],
    ["🇬🇧", true],
    ["👍🏽", true],
    ["ab", false],
    ["🚀🚀", false],
  ])("%s is a single grapheme: %s", (text, single) => expect(isSingleGrapheme(text)).toBe(single));

  it.each([
    ["the clipboard works", async () => {}, () => false, true, false],
    [
      "the clipboard fails, the copy command works",
      async () => {
        throw new Error("denied");
      },
      () => true,
      true,
      true,
    ],
    [
      "both fail",
      async () => {
        throw new Error("denied");
      },
      () => false,
      false,
      true,
    ],
    [
      "the copy command throws",
      async () => {
        throw new Error("denied");
      },
      () => {
        throw new Error("no");
      },
      false,
      true,
    ],
  ])("copy chain: %s", async (_what, clipboard, fallback, ok, fellBack) => {
    const seen: string[] = [];
    const result = await copyChain("CODE", {
      clipboard,
      fallback: (t) => {
        seen.push(t);
        return fallback();
      },
    });
    expect(result).toBe(ok);
    expect(seen.length > 0).toBe(fellBack);
  });
});

describe("glows on a card", () => {
  const m = (user_id: number, colour: string, glow: "on" | "paused" | "break") => ({ user_id, initials: `U${user_id}`, colour, glow });
  it.each([
    ["one member on", [m(1, "#111111", "on")], "0 0 0 1px color-mix(in srgb, #111111 70%, transparent), 0 0 16px color-mix(in srgb, #111111 60%, transparent)"],
    [
      "one member paused",
      [m(1, "#111111", "paused")],
      "0 0 0 1px color-mix(in srgb, #111111 32%, transparent), 0 0 16px color-mix(in srgb, #111111 22%, transparent)",
    ],
    [
      "two members split left and right",
      [m(1, "#111111", "on"), m(2, "#222222", "paused")],
      "-2px 0 0 0 color-mix(in srgb, #111111 70%, transparent), 2px 0 0 0 color-mix(in srgb, #222222 32%, transparent)",
    ],
    [
      "a third only adds initials",
      [m(1, "#111111", "on"), m(2, "#222222", "on"), m(3, "#333333", "on")],
      "-2px 0 0 0 color-mix(in srgb, #111111 70%, transparent), 2px 0 0 0 color-mix(in srgb, #222222 70%, transparent)",
    ],
    ["someone on a break lights nothing", [m(1, "#111111", "break")], null],
    [
      "a break is skipped for the outline",
      [m(1, "#111111", "break"), m(2, "#222222", "on")],
      "0 0 0 1px color-mix(in srgb, #222222 70%, transparent), 0 0 16px color-mix(in srgb, #222222 60%, transparent)",
    ],
  ] as const)("%s", (_what, members, shadow) => {
    expect(cardGlowShadow([...members])).toBe(shadow);
  });

  it("shows three initials and counts the rest", () => {
    const four = [m(1, "#1", "on"), m(2, "#2", "on"), m(3, "#3", "on"), m(4, "#4", "on")];
    expect(glowInitials(four).shown.map((x) => x.user_id)).toEqual([1, 2, 3]);
    expect(glowInitials(four).more).toBe(1);
  });
});

describe("glows on a list row", () => {
  const m = (user_id: number, colour: string, glow: "on" | "paused" | "break") => ({ user_id, initials: `U${user_id}`, colour, glow });
  it.each([
    ["one member on: one colour, strong", [m(1, "#111111", "on")], { colours: ["#111111"], opacity: 0.9 }],
    ["one member paused: faint", [m(1, "#111111", "paused")], { colours: ["#111111"], opacity: 0.4 }],
    ["two members: halves, strong while either is on", [m(1, "#111111", "paused"), m(2, "#222222", "on")], { colours: ["#111111", "#222222"], opacity: 0.9 }],
    ["three members: still two halves", [m(1, "#1", "on"), m(2, "#2", "on"), m(3, "#3", "on")], { colours: ["#1", "#2"], opacity: 0.9 }],
    ["only a break: no bar", [m(1, "#111111", "break")], null],
  ] as const)("%s", (_what, members, bar) => {
    expect(rowGlowBar([...members])).toEqual(bar);
  });
});

describe("assignees on a card", () => {
  const members = [
    { user_id: 7, colour: "#ABCDEF" },
    { user_id: 8, colour: null },
  ];
  it.each([
    ["nobody: nothing drawn", [], null],
    [
      "a space member takes their colour, an outsider none",
      [
        { id: 7, name: "Ada Lovelace" },
        { id: "99", name: "Grace" },
      ],
      {
        rings: [
          ["AL", "#ABCDEF"],
          ["G", null],
        ],
        more: 0,
        label: "Assigned to Ada Lovelace, Grace",
      },
    ],
    [
      "ids compare as text; a member without a colour takes the palette's",
      [{ id: "8", name: "Bo" }],
      { rings: [["B", "#F07A4F"]], more: 0, label: "Assigned to Bo" },
    ],
    [
      "three shown, the rest counted, all named",
      [
        { id: 1, name: "A" },
        { id: 2, name: "B" },
        { id: 3, name: "C" },
        { id: 4, name: "D" },
        { id: 5, name: "E" },
      ],
      {
        rings: [
          ["A", null],
          ["B", null],
          ["C", null],
        ],
        more: 2,
        label: "Assigned to A, B, C, D, E",
      },
    ],
  ] as const)("%s", (_what, assignees, expected) => {
    const stack = assigneeStack([...assignees], members);
    if (expected === null) return expect(stack).toBeNull();
    expect(stack!.shown.map((r) => [r.initials, r.colour])).toEqual(expected.rings);
    expect(stack!.more).toBe(expected.more);
    expect(stack!.label).toBe(expected.label);
  });
});

describe("the board's people picker", () => {
  const people = [
    { id: 1, name: "Ada", me: true },
    { id: "2", name: "Bo", me: false },
  ];
  it.each([
    [
      "a manager gives or takes anyone",
      ["2"],
      false,
      [
        ["Me", false, false, "Give it to yourself"],
        ["Bo", true, false, "Take Bo off it"],
      ],
    ],
    [
      "a plain member may only give or take themself",
      ["1"],
      true,
      [
        ["Me", true, false, "Take yourself off it"],
        ["Bo", false, true, "The owner and managers give cards to others"],
      ],
    ],
  ] as const)("%s", (_what, chosen, plainMember, chips) => {
    expect(peopleChips(people, [...chosen], plainMember).map((c) => [c.label, c.active, c.disabled, c.title])).toEqual(chips);
  });

  it("toggles a person on and off, keeping the others in order", () => {
    expect(togglePerson(["1"], "2")).toEqual(["1", "2"]);
    expect(togglePerson(["1", "2"], "1")).toEqual(["2"]);
  });
});

describe("the time a member card is drawn at", () => {
  const base = Date.UTC(2026, 0, 12, 9, 0, 0);
  const now = base + 42_500;
  it.each([
    ["a running timer: the second", { session: session([ev("start", -5)]), break_until: null }, now],
    ["a standalone break running: the second", { session: null, break_until: now + 60_000 }, now],
    ["nothing running: the minute", { session: null, break_until: null }, base],
    ["a break that ended within the minute: not before its end", { session: null, break_until: base + 30_000 }, base + 30_000],
    ["a break long over: the minute", { session: null, break_until: base - 600_000 }, base],
  ] as const)("%s", (_what, row, at) => {
    expect(cardNow(row as never, now)).toBe(at);
  });
});
