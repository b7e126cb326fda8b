// Names, codes, the space pick and the presence order.
import { describe, expect, it } from "vitest";
import type { Board, PresenceRow, Workspace } from "../hub/records.ts";
import { withInvite } from "./actions.ts";
import {
  boardInSpace,
  canUnshareBoard,
  formatInviteCode,
  memberColor,
  memberShortNames,
  nameInitials,
  pickSpace,
  sortPresence,
  spaceCommands,
} from "./model.ts";

const ws = (id: number, extra: Partial<Workspace> = {}) =>
  ({ id, name: `Space ${id}`, role: "member", seats: { used: 1, limit: null }, ...extra }) as Workspace;
const board = (id: string, shared: Board["shared"] = null, extra: Partial<Board> = {}) =>
  ({ connection_id: "1", id, name: id, provider: "native", shared, ...extra }) as Board;
const sharedInto = (workspace_id: number, mine = false) => ({ workspace_id, workspace_name: `Space ${workspace_id}`, owner_name: "Bo", mine });

describe("memberShortNames", () => {
  it.each([
    [
      ["A Bcd", "A Bef"],
      ["A Bc", "A Be"],
    ],
    [
      ["A Bcd", "Carl Dee"],
      ["A", "Carl"],
    ],
    [
      ["Sam Lee", "sam Long", "Sam"],
      ["Sam Le", "sam Lo", "Sam"],
    ],
    [
      ["Ann Marie Smith", "Ann Marie Stone"],
      ["Ann Marie Sm", "Ann Marie St"],
    ],
    [
      ["", "  "],
      ["?", "?"],
    ],
  ])("%j reads as %j", (names, short) => {
    expect(memberShortNames(names.map((name) => ({ name })))).toEqual(short);
  });
});

describe("formatInviteCode", () => {
  it.each([
    ["abcde fghij-klmno pqrst", "ABCDE-FGHIJ-KLMNO-PQRST"],
    ["ab-cd ef gh ij kl mn op qr st uv wx", "ABCDE-FGHIJ-KLMNO-PQRST"],
    ["abc", "ABC"],
    ["abcdefg", "ABCDE-FG"],
    ["é!@#", ""],
  ])("%j formats as %j", (typed, code) => {
    expect(formatInviteCode(typed)).toBe(code);
  });
});

describe("nameInitials and member colours", () => {
  it.each([
    ["Ada Lovelace", "AL"],
    ["ada king lovelace", "AL"],
    ["Plato", "P"],
    ["  ", "?"],
    // A space's short name is the same rule: the sidebar's badge and Settings → Look both show it.
    ["Northwind Studio", "NS"],
    ["north  wind   studio ", "NS"],
    ["Acme", "A"],
  ])("%j gives %j", (name, initials) => expect(nameInitials(name)).toBe(initials));

  it("takes the member's own colour, else the palette by user id", () => {
    expect(memberColor({ user_id: 13, colour: "#123456" })).toBe("#123456");
    expect(memberColor({ user_id: 13, colour: null })).toBe("#2BC48A");
  });
});

describe("pickSpace", () => {
  const spaces = [ws(4), ws(9)];
  it.each([
    ["a last board in personal opens the first team space", board("p"), "1:p", 4],
    ["a last board shared into the second opens there", board("s", sharedInto(9)), "1:s", 9],
    ["a board shared into an unlisted space opens the first", board("x", sharedInto(77)), "1:x", 4],
    ["no last board opens the first", board("p"), null, 4],
  ])("%s", (_name, last, key, expected) => {
    expect(pickSpace(spaces, [last], key)).toBe(expected);
  });

  it("opens personal without team spaces", () => {
    expect(pickSpace([], [board("s", sharedInto(9))], "1:s")).toBeNull();
  });
});

describe("boards in spaces", () => {
  it("counts a board shared by the user in personal as well as in its space", () => {
    const mine = board("m", sharedInto(4, true));
    expect(boardInSpace(mine, { kind: "personal" })).toBe(true);
    expect(boardInSpace(mine, { kind: "team", workspace: ws(4) })).toBe(true);
    expect(boardInSpace(board("o", sharedInto(4)), { kind: "personal" })).toBe(false);
  });

  it("lets only the owner unshare a native board the space owns", () => {
    const owned = board("n", { ...sharedInto(4), space_owned: true });
    expect(canUnshareBoard(owned, [ws(4, { role: "manager" })])).toBe(false);
    expect(canUnshareBoard(owned, [ws(4, { role: "owner" })])).toBe(true);
    expect(canUnshareBoard({ ...owned, provider: "trello" }, [ws(4)])).toBe(true);
    expect(canUnshareBoard(board("o", sharedInto(4)), [ws(4, { role: "owner" })])).toBe(false);
  });
});

describe("spaceCommands", () => {
  const spaces = [ws(1, { name: "Studio" }), ws(2, { name: "Stage crew" })];
  it("suggests other spaces by the start of their names after a leading phrase", () => {
    expect(spaceCommands("switch to  st", spaces, { kind: "team", workspace: spaces[0] })).toEqual([{ command: "space:2", label: "Switch to Stage crew" }]);
    expect(spaceCommands("Pers", spaces, { kind: "team", workspace: spaces[0] })).toEqual([{ command: "space:personal", label: "Switch to Personal" }]);
    expect(spaceCommands("s", spaces, { kind: "personal" })).toEqual([]);
  });
});

describe("sortPresence", () => {
  const row = (user_id: number, extra: Partial<PresenceRow>): PresenceRow => ({
    user_id,
    name: `M${user_id}`,
    colour: null,
    state: "idle",
    session: null,
    break_until: null,
    last_active_at: null,
    ...extra,
  });
  const session = (started_at: number) => ({ started_at }) as PresenceRow["session"];

  it("orders working members by start, then breaks by their end, then idle by last activity, name and id", () => {
    const rows = [
      row(1, { state: "idle", last_active_at: "2026-01-01T09:00:00Z" }),
      row(2, { state: "break", break_until: 500 }),
      row(3, { state: "paused", session: session(300) }),
      row(4, { state: "focus", session: session(100) }),
      row(5, { state: "idle", last_active_at: "2026-01-01T10:00:00Z" }),
      row(6, { state: "break", break_until: 200 }),
      row(7, { state: "overtime", session: session(200) }),
      row(9, { state: "idle", name: "Zed" }),
      row(8, { state: "idle", name: "Zed" }),
      row(10, { state: "idle", name: "Amy" }),
    ];
    expect(sortPresence(rows).map((r) => r.user_id)).toEqual([4, 7, 3, 6, 2, 5, 1, 10, 8, 9]);
  });
});

describe("a re-sent invite", () => {
  const space = ws(3, { seats: { used: 2, limit: 5 }, invites: [{ id: 11, email: "a@x.io", role: "member" }] });

  it("takes a seat for a new invite and puts it first", () => {
    const next = withInvite(space, { id: 12, email: "b@x.io", role: "member" });
    expect(next.seats.used).toBe(3);
    expect(next.invites?.map((i) => i.id)).toEqual([12, 11]);
  });

  it("does not count a seat twice when the hub answers with the id it already had", () => {
    const next = withInvite(space, { id: 11, email: "a@x.io", role: "manager" });
    expect(next.seats.used).toBe(2);
    expect(next.invites).toEqual([{ id: 11, email: "a@x.io", role: "manager" }]);
  });
});
