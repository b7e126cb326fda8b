// The sign-in checks table and the devices' last-use texts.
import { describe, expect, it } from "vitest";
import { effectiveMode, firstFailing, signInChecks, type SignInValues } from "./checks.ts";
import { deviceLastUsedText } from "./devices.ts";
import { writeDigits } from "./CodeInput.tsx";

const empty: SignInValues = { hub: "", name: "", invite: "", email: "", password: "" };
const good: SignInValues = { hub: "hub.example.com", name: "Ada", invite: "ABCDE-FGHIJ-KLMNO-PQRST", email: "ada@example.com", password: "long enough" };

describe("signInChecks", () => {
  it("lists every failing field of an empty register form in field order", () => {
    const errors = signInChecks(empty, { mode: "register", hubShown: true, inviteMode: true });
    expect(Object.entries(errors)).toEqual([
      ["hub", "Enter your hub’s URL."],
      ["name", "Enter your name."],
      ["invite", "Enter your invite code."],
      ["email", "Enter your email."],
      ["password", "Enter your password."],
    ]);
    expect(firstFailing(errors)).toBe("hub");
  });

  it.each([
    ["a hub of a scheme alone", { hub: "https://" }, "hub", "That doesn’t look like a URL."],
    ["a hub with a blank in its name", { hub: "my hub" }, "hub", "That doesn’t look like a URL."],
    ["an invite code of 22 characters", { invite: "abcde fghij klmno pqrs" }, "invite", "Invite codes are 20 characters."],
    ["an e-mail without a dot after @", { email: "ada@example" }, "email", "That doesn’t look like an email address."],
    ["a short new password", { password: "short" }, "password", "Use at least 8 characters."],
    ["a name of blanks", { name: "   " }, "name", "Enter your name."],
  ])("refuses %s", (_case, patch, field, text) => {
    const errors = signInChecks({ ...good, ...patch }, { mode: "register", hubShown: true, inviteMode: true });
    expect(errors).toEqual({ [field]: text });
  });

  it("checks only the fields the form shows", () => {
    const login = signInChecks({ ...empty, email: "ada@example.com", password: "x" }, { mode: "login", hubShown: false, inviteMode: true });
    expect(login).toEqual({});
  });

  it("accepts a pasted invite code with spaces and lower case", () => {
    expect(signInChecks({ ...good, invite: " abcde fghij klmno pqrst " }, { mode: "register", hubShown: false, inviteMode: true })).toEqual({});
  });
});

describe("registration mode", () => {
  it.each([
    ["register", "closed", "login"],
    ["register", "invite", "register"],
    ["register", undefined, "register"],
    ["login", "open", "login"],
  ] as const)("asked %s on a %s hub shows %s", (asked, mode, shown) => {
    expect(effectiveMode(asked, mode)).toBe(shown);
  });
});

describe("deviceLastUsedText", () => {
  const now = Date.parse("2026-03-10T12:00:00Z");
  const ago = (ms: number) => new Date(now - ms).toISOString();
  it.each([
    [null, "Not used yet"],
    ["not a time", "Not used yet"],
    [ago(30_000), "Active now"],
    [ago(90_000), "Last used 1 minute ago"],
    [ago(59 * 60_000), "Last used 59 minutes ago"],
    [ago(61 * 60_000), "Last used 1 hour ago"],
    [ago(23 * 3_600_000 + 59 * 60_000), "Last used 23 hours ago"],
    [ago(24 * 3_600_000), "Last used 1 day ago"],
    [ago(29 * 86_400_000), "Last used 29 days ago"],
  ])("%s reads %j", (time, text) => {
    expect(deviceLastUsedText(time, now)).toBe(text);
  });

  it("names the date from 30 days on", () => {
    expect(deviceLastUsedText("2025-12-25T12:00:00Z", now, "en-GB")).toBe("Last used 25 Dec 2025");
  });
});

describe("writeDigits", () => {
  it.each([
    ["", 0, "12", "12", 2],
    ["12", 5, "3", "123", 3],
    ["1234", 1, "9", "1934", 2],
    ["123", 0, "a7b", "723", 1],
    ["12345", 4, "678", "123467", 5],
    ["12", 1, "xx", "12", 1],
  ])("%j with box %i typed %j gives %j", (value, box, typed, next, focus) => {
    expect(writeDigits(value, box as number, typed as string)).toEqual({ value: next, focus });
  });
});
