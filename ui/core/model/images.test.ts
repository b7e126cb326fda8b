import { describe, expect, it } from "vitest";
import { imagePolicy, markdownImageSource, webOrigin } from "./images.ts";

const hub = "http://127.0.0.1:8000";

describe("where an image in Markdown may come from", () => {
  it.each([
    // The hub's own files show at once.
    ["http://127.0.0.1:8000/files/f1/photo.png", hub, { kind: "hub", url: "http://127.0.0.1:8000/files/f1/photo.png" }],
    ["HTTP://127.0.0.1:8000/files/f1/a%20b.png", `${hub}/`, { kind: "hub", url: "http://127.0.0.1:8000/files/f1/a%20b.png" }],
    // Another address of the hub, or a path that only looks like its files, waits like any other.
    ["http://127.0.0.1:8000/api/me", hub, { kind: "ask", url: "http://127.0.0.1:8000/api/me", host: "127.0.0.1:8000" }],
    ["http://127.0.0.1:8000/files/../api/me", hub, { kind: "ask", url: "http://127.0.0.1:8000/api/me", host: "127.0.0.1:8000" }],
    ["http://127.0.0.1:8000/filesx/1", hub, { kind: "ask", url: "http://127.0.0.1:8000/filesx/1", host: "127.0.0.1:8000" }],
    // Another port, host or scheme is not the hub: the reader asks first.
    ["http://127.0.0.1:8001/files/f1/x.png", hub, { kind: "ask", url: "http://127.0.0.1:8001/files/f1/x.png", host: "127.0.0.1:8001" }],
    ["http://192.168.1.1/x", hub, { kind: "ask", url: "http://192.168.1.1/x", host: "192.168.1.1" }],
    ["https://127.0.0.1:8000/files/f1/x.png", hub, { kind: "ask", url: "https://127.0.0.1:8000/files/f1/x.png", host: "127.0.0.1:8000" }],
    ["https://tracker.example/pixel.gif?who=ada", hub, { kind: "ask", url: "https://tracker.example/pixel.gif?who=ada", host: "tracker.example" }],
    // Without a hub nothing is the hub's.
    ["http://127.0.0.1:8000/files/f1/x.png", "", { kind: "ask", url: "http://127.0.0.1:8000/files/f1/x.png", host: "127.0.0.1:8000" }],
    // Nothing that is not a plain web address loads at all.
    ["/files/f1/x.png", hub, { kind: "none" }],
    ["x.png", hub, { kind: "none" }],
    ["file:///etc/passwd", hub, { kind: "none" }],
    ["javascript:alert(1)", hub, { kind: "none" }],
    ["data:image/png;base64,iVBORw0KGgo=", hub, { kind: "none" }],
    ["vantle://localhost/index.html", hub, { kind: "none" }],
    ["http://ada:secret@127.0.0.1:8000/files/f1/x.png", hub, { kind: "none" }],
    ["", hub, { kind: "none" }],
    [null, hub, { kind: "none" }],
  ])("%s from the hub %s is %o", (src, hubUrl, expected) => {
    expect(markdownImageSource(src, hubUrl)).toEqual(expected);
  });
});

describe("the page's image policy", () => {
  it.each([
    [hub, "img-src 'self' data: blob: http://127.0.0.1:8000"],
    ["https://hub.example.com/some/path/", "img-src 'self' data: blob: https://hub.example.com"],
    ["http://[::1]:9000", "img-src 'self' data: blob: http://[::1]:9000"],
    ["", "img-src 'self' data: blob:"],
    ["ftp://hub.example.com", "img-src 'self' data: blob:"],
    ["https://hub.example.com; img-src *", "img-src 'self' data: blob:"],
  ])("for the hub %s is %s", (hubUrl, expected) => {
    expect(imagePolicy(hubUrl)).toBe(expected);
  });

  it("names only an http(s) origin", () => {
    expect(webOrigin("https://hub.example.com:443/x?y#z")).toBe("https://hub.example.com");
    expect(webOrigin("not a url")).toBeNull();
    expect(webOrigin(undefined)).toBeNull();
  });
});
