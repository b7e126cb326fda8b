// The sentences failures reach the user as.
import { CancelledError } from "@tanstack/react-query";
import { describe, expect, it } from "vitest";
import { HubError, HubUnreachableError, parseRetryAfter } from "./errors.ts";
import { errorText, featureErrorText } from "./errorText.ts";
import { createCore } from "./transport.ts";

class SessionEventError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "SessionEventError";
  }
}

describe("retryAfter", () => {
  it.each([
    ["90", 90],
    ["1.5", 1.5],
    ["0", undefined],
    ["-5", undefined],
    ["Wed, 21 Oct 2026 07:28:00 GMT", undefined],
    ["soon", undefined],
    ["", undefined],
    [null, undefined],
  ])("reads %j as %j", (header, expected) => {
    expect(parseRetryAfter(header)).toBe(expected);
  });

  it("is read from the answer's header", async () => {
    const answer = () => Response.json({ message: "Slow down." }, { status: 429, headers: { "retry-after": "120" } });
    const core = createCore({ baseUrl: "http://hub.test", fetch: async () => answer() });
    await expect(core.request("POST", "/auth/login", {})).rejects.toMatchObject({ status: 429, retryAfter: 120 });
  });
});

describe("errorText", () => {
  const validation = { message: "The given data was invalid.", errors: { email: ["That email is taken."], name: ["Too long."] } };
  it.each([
    ["429 without retry-after asks for a minute", new HubError(429, {}), "Too many tries. Wait a minute and try again."],
    ["429 with 90 seconds asks for 2 minutes", new HubError(429, {}, 90), "Too many tries. Wait 2 minutes and try again."],
    ["429 with 60 seconds asks for a minute", new HubError(429, {}, 60), "Too many tries. Wait a minute and try again."],
    ["429 with 3600 seconds asks for 60 minutes", new HubError(429, {}, 3600), "Too many tries. Wait 60 minutes and try again."],
    [
      "429 with a bad header asks for a minute",
      new HubError(429, {}, parseRetryAfter("Wed, 21 Oct 2026 07:28:00 GMT")),
      "Too many tries. Wait a minute and try again.",
    ],
    ["422 gives the first field message", new HubError(422, validation), "That email is taken."],
    ["400 with the same body gives the general message", new HubError(400, validation), "The given data was invalid."],
    ["422 without field messages gives the general message", new HubError(422, { message: "Bad.", errors: {} }), "Bad."],
    ["another status gives the hub's message", new HubError(500, { message: "Boom." }), "Boom."],
    ["a status without message says which", new HubError(503, {}), "Request failed (503)"],
    ["a refused session event gives its message", new SessionEventError("That break already ended."), "That break already ended."],
    ["a cancelled query was overtaken", new CancelledError(), "Another change got in the way. Try again."],
    ["an unreachable hub", new HubUnreachableError("fetch failed"), "Can't reach the hub. Check the hub URL and that it's running."],
    ["a time-out", new HubUnreachableError("The hub at x didn't respond in time."), "Can't reach the hub. Check the hub URL and that it's running."],
    ["a TypeError from a bug is not an unreachable hub", new TypeError("x is not a function"), "x is not a function"],
    ["any other error gives its message", new Error("Disk full."), "Disk full."],
    ["anything else", "a string", "Something went wrong."],
    ["nothing at all", undefined, "Something went wrong."],
  ])("%s", (_name, error, text) => {
    expect(errorText(error)).toBe(text);
  });

  it("gives the field message through field() for 422 and the general one for 400", () => {
    expect(new HubError(422, validation).field("email")).toBe("That email is taken.");
    expect(errorText(new HubError(422, validation))).toBe("That email is taken.");
    expect(errorText(new HubError(400, validation))).toBe("The given data was invalid.");
  });
});

describe("featureErrorText", () => {
  it.each([
    [new HubError(404, { message: "Not found." }), "This hub doesn’t support that yet."],
    [new HubError(405, {}), "This hub doesn’t support that yet."],
    [new HubError(403, { message: "Forbidden." }), "Forbidden."],
    [new HubUnreachableError("fetch failed"), "Can't reach the hub. Check the hub URL and that it's running."],
  ])("%o reads %j", (error, text) => {
    expect(featureErrorText(error)).toBe(text);
  });
});
