import { describe, expect, it } from "vitest";
import { busyBarTarget } from "./target.ts";

describe("busyBarTarget", () => {
  it.each([
    ["USB", "http://10.0.4.20", "tok", "http://10.0.4.20/api/display/draw", null],
    ["USB with a port", "http://10.0.4.20:8080", "tok", "http://10.0.4.20:8080/api/display/draw", null],
    ["USB over https, blanks and slashes", "  https://10.0.4.20/// ", "tok", "https://10.0.4.20/api/display/draw", null],
    ["USB look-alike", "http://10.0.4.200", "tok", "http://10.0.4.200/api/display/draw", "tok"],
    ["USB with a path", "http://10.0.4.20/x", "tok", "http://10.0.4.20/x/api/display/draw", "tok"],
    ["Wi-Fi", "http://192.168.1.40", "pw", "http://192.168.1.40/api/display/draw", "pw"],
    ["Wi-Fi without a token", "http://192.168.1.40:80/", "", "http://192.168.1.40:80/api/display/draw", null],
    ["cloud", "https://api.busy.app", "ct", "https://api.busy.app/busybar/display/draw", "ct"],
    ["cloud with its port written", "https://api.busy.app:443/", "ct", "https://api.busy.app:443/busybar/display/draw", "ct"],
    ["cloud look-alike host", "https://api.busy.app.evil.test", "ct", "https://api.busy.app.evil.test/api/display/draw", "ct"],
    ["cloud look-alike user", "https://api.busy.app@evil.test", "ct", "https://api.busy.app@evil.test/api/display/draw", "ct"],
    ["cloud over http", "http://api.busy.app", "ct", "http://api.busy.app/api/display/draw", "ct"],
    ["no scheme", "10.0.4.20", "tok", "10.0.4.20/api/display/draw", "tok"],
    ["empty", "", "", "/api/display/draw", null],
  ])("%s", (_, address, token, url, expected) => {
    expect(busyBarTarget({ address, token }, "/display/draw")).toEqual({ url, token: expected });
  });

  it("takes a stored address of the wrong kind as empty", () => {
    expect(busyBarTarget({ address: 42 as unknown as string, token: "t" }, "/x")).toEqual({ url: "/api/x", token: "t" });
  });
});
