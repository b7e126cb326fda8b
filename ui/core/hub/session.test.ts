// The signed-in account's client: the token read per request, the 401 and 403 rules, the sign-out.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { HubError } from "./errors.ts";
import { anonymousHub, configureHub, deviceName, getHub, resetHub, signOutOfHub } from "./session.ts";
import { recordingFetch } from "./test/recordingFetch.ts";

function fakeAuth(start: { hubUrl: string; token: string | null }) {
  const state = { ...start, mustVerify: false };
  const signOut = vi.fn(() => {
    state.token = null;
    state.mustVerify = false;
  });
  const setMustVerify = vi.fn((on: boolean) => {
    state.mustVerify = on;
  });
  return { state, signOut, setMustVerify, getAuth: () => ({ hubUrl: state.hubUrl, token: state.token }) };
}

afterEach(() => {
  resetHub();
  vi.useRealTimers();
});

describe("getHub", () => {
  let auth: ReturnType<typeof fakeAuth>;
  let answer: () => Response;
  let rec: ReturnType<typeof recordingFetch>;
  beforeEach(() => {
    auth = fakeAuth({ hubUrl: "http://one.test", token: "t1" });
    answer = () => Response.json({ user: { id: 1 } });
    rec = recordingFetch(() => answer());
    configureHub({ getAuth: auth.getAuth, signOut: auth.signOut, setMustVerify: auth.setMustVerify, fetch: rec.fetch });
  });

  it("keeps one client per hub URL and reads the token at each request", async () => {
    const first = getHub();
    expect(getHub()).toBe(first);
    await first.me();
    auth.state.token = "t2";
    await getHub().me();
    expect(rec.calls.map((c) => c.headers.Authorization)).toEqual(["Bearer t1", "Bearer t2"]);
    auth.state.hubUrl = "http://two.test";
    const second = getHub();
    expect(second).not.toBe(first);
    await second.me();
    expect(rec.last().url).toBe("http://two.test/api/me");
  });

  it("signs out locally on a 401 while signed in, and rejects the call", async () => {
    answer = () => Response.json({ message: "Unauthenticated." }, { status: 401 });
    await expect(getHub().me()).rejects.toMatchObject({ status: 401 });
    expect(auth.signOut).toHaveBeenCalledTimes(1);
  });

  it("does not sign out again on a 401 while signed out", async () => {
    auth.state.token = null;
    answer = () => Response.json({ message: "Unauthenticated." }, { status: 401 });
    await expect(getHub().me()).rejects.toBeInstanceOf(HubError);
    expect(auth.signOut).not.toHaveBeenCalled();
  });

  it("sets mustVerify on a 403 email_unverified and still rejects the call", async () => {
    answer = () => Response.json({ message: "Confirm your email.", code: "email_unverified" }, { status: 403 });
    await expect(getHub().boards()).rejects.toMatchObject({ status: 403, message: "Confirm your email." });
    await vi.waitFor(() => expect(auth.setMustVerify).toHaveBeenCalledWith(true));
    expect(auth.signOut).not.toHaveBeenCalled();
  });

  it.each([
    ["another 403 code", { code: "forbidden" }, "t1"],
    ["a 403 that is not JSON", "<html>", "t1"],
    ["a 403 while signed out", { code: "email_unverified" }, null],
  ])("leaves mustVerify alone for %s", async (_name, body, token) => {
    auth.state.token = token;
    answer = () => (typeof body === "string" ? new Response(body, { status: 403 }) : Response.json(body, { status: 403 }));
    await expect(getHub().boards()).rejects.toMatchObject({ status: 403 });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(auth.setMustVerify).not.toHaveBeenCalled();
  });
});

describe("anonymousHub", () => {
  it("sends no token and leaves the sign-in alone on a 401 or 403", async () => {
    const auth = fakeAuth({ hubUrl: "http://one.test", token: "t1" });
    const rec = recordingFetch(() => Response.json({ code: "email_unverified" }, { status: 401 }));
    configureHub({ getAuth: auth.getAuth, signOut: auth.signOut, setMustVerify: auth.setMustVerify, fetch: rec.fetch });
    await expect(anonymousHub("http://other.test").registrationMode()).rejects.toMatchObject({ status: 401 });
    expect(rec.last().url).toBe("http://other.test/api/auth/registration");
    expect(rec.last().headers.Authorization).toBeUndefined();
    expect(auth.signOut).not.toHaveBeenCalled();
    expect(auth.setMustVerify).not.toHaveBeenCalled();
  });
});

describe("signOutOfHub", () => {
  it("signs out locally at once, then revokes the remembered token at the remembered hub", async () => {
    const auth = fakeAuth({ hubUrl: "http://one.test", token: "secret" });
    const rec = recordingFetch(() => new Response(null, { status: 204 }));
    configureHub({ getAuth: auth.getAuth, signOut: auth.signOut, setMustVerify: auth.setMustVerify, fetch: rec.fetch });
    signOutOfHub();
    expect(auth.signOut).toHaveBeenCalledTimes(1);
    await vi.waitFor(() => expect(rec.calls).toHaveLength(1));
    expect(rec.last()).toMatchObject({ url: "http://one.test/api/auth/logout", method: "POST" });
    expect(rec.last().headers.Authorization).toBe("Bearer secret");
  });

  it("does nothing when no token is held", () => {
    const auth = fakeAuth({ hubUrl: "http://one.test", token: null });
    const rec = recordingFetch();
    configureHub({ getAuth: auth.getAuth, signOut: auth.signOut, setMustVerify: auth.setMustVerify, fetch: rec.fetch });
    signOutOfHub();
    expect(auth.signOut).not.toHaveBeenCalled();
    expect(rec.calls).toHaveLength(0);
  });

  it("neither waits for nor fails on a hub that does not answer, and gives up after 5 s", async () => {
    vi.useFakeTimers();
    const auth = fakeAuth({ hubUrl: "http://one.test", token: "secret" });
    let signal: AbortSignal | undefined;
    configureHub({
      getAuth: auth.getAuth,
      signOut: auth.signOut,
      setMustVerify: auth.setMustVerify,
      fetch: (_url, init) => {
        signal = init.signal ?? undefined;
        return new Promise(() => {});
      },
    });
    expect(() => signOutOfHub()).not.toThrow();
    expect(auth.signOut).toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(5000);
    expect(signal?.aborted).toBe(true);
  });
});

describe("deviceName", () => {
  it.each([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit", "Vantle Desktop (macOS)"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "Vantle Desktop (Windows)"],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit", "Vantle Desktop (Linux)"],
  ])("names %s as %s", (agent, name) => {
    expect(deviceName(agent)).toBe(name);
  });
});
