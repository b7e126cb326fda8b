import { accountKey, accountRecordName, normalizeHubUrl } from "./account";

describe("accountKey", () => {
  it.each([
    ["hub URL with a trailing slash", { hubUrl: "https://hub.example/", token: "t", user: { id: 7 } }, "https://hub.example#7"],
    ["several trailing slashes", { hubUrl: "http://127.0.0.1:8000///", token: "t", user: { id: 12 } }, "http://127.0.0.1:8000#12"],
    ["no trailing slash", { hubUrl: "https://hub.example/team", token: "t", user: { id: 3 } }, "https://hub.example/team#3"],
    ["signed out: no token", { hubUrl: "https://hub.example", token: null, user: { id: 7 } }, null],
    ["no user yet", { hubUrl: "https://hub.example", token: "t", user: null }, null],
    ["empty token", { hubUrl: "https://hub.example", token: "", user: { id: 7 } }, null],
  ])("%s", (_name, state, expected) => {
    expect(accountKey(state)).toBe(expected);
  });

  it("names per-account records after the record and the account", () => {
    expect(accountRecordName("vantle.ui", "https://hub.example#7")).toBe("vantle.ui@https://hub.example#7");
  });
});

describe("normalizeHubUrl", () => {
  it.each([
    ["hub.example.com", "https://hub.example.com"],
    ["  hub.example.com/  ", "https://hub.example.com"],
    ["hub.example.com/api", "https://hub.example.com"],
    ["hub.example.com/api/", "https://hub.example.com"],
    ["hub.example.com:8443/vantle/api", "https://hub.example.com:8443/vantle"],
    ["http://hub.example.com", "http://hub.example.com"],
    ["HTTP://hub.example.com/", "HTTP://hub.example.com"],
    ["https://hub.example.com/api", "https://hub.example.com"],
    ["Https://hub.example.com", "Https://hub.example.com"],
    ["localhost:8000", "http://localhost:8000"],
    ["127.0.0.1:8787/api", "http://127.0.0.1:8787"],
    ["127.5.6.7", "http://127.5.6.7"],
    ["[::1]:8000", "http://[::1]:8000"],
    ["localhost.evil.com", "https://localhost.evil.com"],
    ["127.0.0.1.nip.io", "https://127.0.0.1.nip.io"],
    ["user@localhost:8000", "http://user@localhost:8000"],
    ["", ""],
    ["   ", ""],
    ["/", ""],
  ])("%j → %j", (typed, stored) => {
    expect(normalizeHubUrl(typed)).toBe(stored);
  });
});
