// The rules of comments and conversations, and where a comment notice leads.
import { queryClient } from "../../core/cache/queryClient.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useToastStore } from "../../core/toast/store.ts";
import { formatAge } from "../../core/cache/time.ts";
import { commentForEdit, commentParts, insertMention, linkMentions, mentionMatches, mentionQueryAt } from "./model/comments.ts";
import { messageAge, replyLine, senderOf, sentToName, splitThread } from "./model/thread.ts";
import { handleTaskNotice, noticeDeps, noticeWindowFocused, useCommentFocus } from "./notices.ts";
import { resetAll } from "../../core/links/index.ts";

describe("commentParts", () => {
  const ann = { id: 7, name: "Ann Lee" };
  it.each([
    ["plain text", "Hello there", [{ kind: "text", text: "Hello there" }]],
    [
      "a known and an unknown mention",
      "Hi <@7> and <@9>!",
      [
        { kind: "text", text: "Hi " },
        { kind: "mention", id: "7", name: "Ann Lee" },
        { kind: "text", text: " and " },
        { kind: "mention", id: "9", name: "Former member" },
        { kind: "text", text: "!" },
      ],
    ],
    ["not a mention without digits", "<@ann>", [{ kind: "text", text: "<@ann>" }]],
    [
      "a link ending a sentence",
      "See https://vantle.app/help. Thanks",
      [
        { kind: "text", text: "See " },
        { kind: "link", url: "https://vantle.app/help" },
        { kind: "text", text: ". Thanks" },
      ],
    ],
    [
      "a link holding ( followed by ).",
      "(see https://en.wikipedia.org/wiki/Pomodoro_(technique)).",
      [
        { kind: "text", text: "(see " },
        { kind: "link", url: "https://en.wikipedia.org/wiki/Pomodoro_(technique)" },
        { kind: "text", text: ")." },
      ],
    ],
    [
      "a link without ( followed by ).",
      "(at http://a.example/x).",
      [
        { kind: "text", text: "(at " },
        { kind: "link", url: "http://a.example/x" },
        { kind: "text", text: ")." },
      ],
    ],
    [
      "a link in quotes ending in ’ and ”",
      "“https://a.example/q?x=1”’",
      [
        { kind: "text", text: "“" },
        { kind: "link", url: "https://a.example/q?x=1" },
        { kind: "text", text: "”’" },
      ],
    ],
    [
      "a link stopped by < and >",
      "<https://a.example/b>",
      [
        { kind: "text", text: "<" },
        { kind: "link", url: "https://a.example/b" },
        { kind: "text", text: ">" },
      ],
    ],
    ["a bare scheme is text", "http://", [{ kind: "text", text: "http://" }]],
    ["other schemes stay text", "javascript:alert(1) ftp://x.example", [{ kind: "text", text: "javascript:alert(1) ftp://x.example" }]],
    [
      "a mention next to a link",
      "<@7>https://a.example",
      [
        { kind: "mention", id: "7", name: "Ann Lee" },
        { kind: "link", url: "https://a.example" },
      ],
    ],
  ])("%s", (_case, body, parts) => {
    expect(commentParts(body, [ann])).toEqual(parts);
  });
});

describe("linkMentions", () => {
  const ann = { id: 7, name: "Ann Lee" };
  const annie = { id: 8, name: "Ann" };
  it.each([
    ["a picked person", "Over to @Ann Lee now", [ann], "Over to <@7> now"],
    ["not picked", "Over to @ann lee now", [], "Over to @ann lee now"],
    ["the longest name first", "@Ann Lee and @Ann", [annie, ann], "<@7> and <@8>"],
    ["not followed by a letter, digit or _", "@Annabel @Ann_x @Ann2 @Ann.", [annie], "@Annabel @Ann_x @Ann2 <@8>."],
    ["a letter beyond ASCII ends no name", "@Anné", [annie], "@Anné"],
    ["blank names and repeated ids ignored", "@ x @Ann", [{ id: 1, name: " " }, annie, { id: 8, name: "Other" }], "@ x <@8>"],
    ["one person per lower-case name", "@Ann", [annie, { id: 9, name: "ann" }], "<@8>"],
    ["names with pattern characters", "@A.B (x)", [{ id: 3, name: "A.B (x)" }], "<@3>"],
  ])("%s", (_case, text, picked, body) => {
    expect(linkMentions(text, picked)).toBe(body);
  });
});

it("commentForEdit writes mentions back and picks their people again", () => {
  expect(commentForEdit({ body: "<@7> and <@9> and <@7>", mentions: [{ id: 7, name: "Ann Lee" }] })).toEqual({
    text: "@Ann Lee and @Former member and @Ann Lee",
    picked: [{ id: 7, name: "Ann Lee" }],
  });
  const round = commentForEdit({ body: "Hi <@7>", mentions: [{ id: 7, name: "Ann Lee" }] });
  expect(linkMentions(round.text, round.picked)).toBe("Hi <@7>");
});

describe("mentionQueryAt", () => {
  it.each([
    ["@", 1, { start: 0, query: "" }],
    ["hi @an", 6, { start: 3, query: "an" }],
    ["(@an", 4, { start: 1, query: "an" }],
    ["“@an", 4, { start: 1, query: "an" }],
    ["'@an", 4, { start: 1, query: "an" }],
    ["mail@an", 7, null],
    ["@Ann Lee", 8, { start: 0, query: "Ann Lee" }],
    ["@Ann Lee Smith", 14, null],
    ["@Ann  Lee", 9, null],
    ["@ Ann", 5, null],
    ["@an\nx", 5, null],
    [`@${"a".repeat(31)}`, 32, null],
    [`@${"a".repeat(30)}`, 31, { start: 0, query: "a".repeat(30) }],
    ["@an then", 3, { start: 0, query: "an" }],
    ["no at", 5, null],
  ])("%j at %d", (text, caret, found) => {
    expect(mentionQueryAt(text, caret)).toEqual(found);
  });
});

describe("mentionMatches and insertMention", () => {
  const people = ["Ann Lee", "Bo Ann", "Annika", "Cy", "Dee", "Ed", "Flo", "Gus", "Hal", "Ivy"].map((name, i) => ({ id: i, name, me: false }));
  it.each([
    ["", ["Ann Lee", "Bo Ann", "Annika", "Cy", "Dee", "Ed", "Flo", "Gus"]],
    ["ann", ["Ann Lee", "Annika", "Bo Ann"]],
    ["LEE", ["Ann Lee"]],
    ["zz", []],
  ])("%j matches", (query, names) => {
    expect(mentionMatches(people, query).map((p) => p.name)).toEqual(names);
  });
  it("honours the limit", () => {
    expect(mentionMatches(people, "", 3)).toHaveLength(3);
  });

  it.each([
    ["hi @an", 6, "hi @Ann Lee ", 12],
    ["hi @an there", 6, "hi @Ann Lee there", 12],
    ["@an", 3, "@Ann Lee ", 9],
  ])("picking in %j", (text, caret, next, nextCaret) => {
    const query = mentionQueryAt(text, caret)!;
    expect(insertMention(text, query, caret, { name: "Ann Lee" })).toEqual({ text: next, caret: nextCaret });
  });
});

describe("ages", () => {
  const now = Date.parse("2026-03-10T12:00:00Z");
  it.each([
    ["2026-03-10T11:59:30Z", "now"],
    ["2026-03-10T11:15:00Z", "45m"],
    ["2026-03-10T07:00:00Z", "5h"],
    ["2026-03-07T12:00:00Z", "3d"],
    ["2026-02-20T12:00:00Z", "20 Feb"],
    ["nonsense", null],
  ])("a comment from %s is %j", (at, age) => {
    expect(formatAge(at, now)).toBe(age);
  });
  it.each([
    ["2026-03-10T11:59:30Z", "just now"],
    ["2026-03-10T11:50:00Z", "10 min ago"],
    ["2026-03-10T09:00:00Z", "3 h ago"],
    ["2026-03-09T11:00:00Z", "1 day ago"],
    ["2026-03-05T12:00:00Z", "5 days ago"],
    ["2026-02-01T12:00:00Z", "1 Feb"],
  ])("a message from %s is %j", (at, age) => {
    expect(messageAge(at, now)).toBe(age);
  });
});

describe("conversation words", () => {
  it.each([
    [{ ours: true, author: "Ada", from: { name: "Studio", address: "a@s" } }, "Ada"],
    [{ ours: false, author: null, from: { name: "Sam", address: "sam@x" } }, "Sam"],
    [{ ours: false, author: null, from: { name: null, address: "sam@x" } }, "sam@x"],
    [{ ours: false, author: null, from: { name: null, address: null } }, "Someone"],
  ])("the sender of %o", (message, name) => {
    expect(senderOf(message)).toBe(name);
  });

  it("writes who a reply goes to and who it was sent to", () => {
    const reply = {
      to: [
        { name: "Sam", address: "sam@x" },
        { name: null, address: "bo@y" },
      ],
      from: { address: "ada@z" },
      subject: "Quote",
    };
    expect(replyLine(reply)).toEqual({ line: "To Sam <sam@x>, bo@y · from ada@z", title: "Quote · from ada@z" });
    expect(sentToName(reply)).toBe("Sam");
    expect(sentToName({ to: [{ name: null, address: "bo@y" }] })).toBe("bo@y");
    expect(sentToName({ to: [] })).toBe("them");
  });

  it("puts the newest message apart and the older ones oldest first", () => {
    const m = (id: string) => ({ id, at: 0, ours: false, author: null, from: { name: null, address: null }, text: "" });
    expect(splitThread([m("3"), m("2"), m("1")])).toMatchObject({ newest: { id: "3" }, older: [{ id: "1" }, { id: "2" }] });
    expect(splitThread([])).toEqual({ newest: null, older: [] });
  });
});

describe("handleTaskNotice", () => {
  let now = 0;
  let focused = true;
  beforeEach(() => {
    now = 1_000_000;
    focused = true;
    resetAll();
    noticeDeps.set({ now: () => now, hasFocus: () => focused });
    useUiStore.setState({ openTask: null });
    useToastStore.setState({ toasts: [] } as never);
    useCommentFocus.getState().set(null);
  });
  afterAll(() => resetAll());
  const notice = { title: "Bo mentioned you", body: "Poster", path: "/task/4/acme%2Fapp/t%2F1" };
  const toasts = () => useToastStore.getState().toasts.map((t) => [t.message, t.action?.label ?? null]);

  it("marks the task's comments stale and offers Open when the window has focus", async () => {
    queryClient.setQueryData(["comments", "4", "acme/app", "t/1"], []);
    handleTaskNotice(notice);
    expect(queryClient.getQueryState(["comments", "4", "acme/app", "t/1"])?.isInvalidated).toBe(true);
    expect(toasts()).toEqual([["Bo mentioned you", "Open"]]);
    await useToastStore.getState().toasts[0]!.action!.run();
    expect(useUiStore.getState().openTask).toMatchObject({ connection_id: 4, board_id: "acme/app", task_id: "t/1" });
    expect(useCommentFocus.getState().target).toMatchObject({ board_id: "acme/app", task_id: "t/1" });
  });

  it("says nothing more when the tray already shows that task", () => {
    useUiStore.setState({ openTask: { connection_id: "4", board_id: "acme/app", task_id: "t/1", title: "Poster" } });
    handleTaskNotice(notice);
    expect(toasts()).toEqual([]);
  });

  it.each([
    ["within a minute", 59_000, true],
    ["after a minute", 61_000, false],
  ])("without focus, opens the task when the window is focused %s", (_case, later, opens) => {
    focused = false;
    handleTaskNotice(notice);
    expect(toasts()).toEqual([]);
    now += later;
    noticeWindowFocused();
    expect(useUiStore.getState().openTask !== null).toBe(opens);
  });

  it("a notice without a task path opens nothing", () => {
    handleTaskNotice({ title: "Hi", body: null, path: "/settings" });
    expect(toasts()).toEqual([]);
    noticeWindowFocused();
    expect(useUiStore.getState().openTask).toBeNull();
  });
});
