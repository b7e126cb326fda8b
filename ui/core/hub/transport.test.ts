// The request and upload cores: URL and query building, headers, answers, error bodies and time limits.
import { afterEach, describe, expect, it, vi } from "vitest";
import { HubError, HubUnreachableError } from "./errors.ts";
import { createCore, encodeQuery, type FetchLike } from "./transport.ts";
import { recordingFetch } from "./test/recordingFetch.ts";

afterEach(() => vi.useRealTimers());

/** A response whose head arrives at once and whose body never finishes. */
function stalledBodyResponse(): Response {
  const stream = new ReadableStream({ start: (c) => c.enqueue(new TextEncoder().encode('{"da')) });
  return new Response(stream, { status: 200, headers: { "content-type": "application/json" } });
}

describe("query encoding", () => {
  it.each([
    ["drops null, absent and empty values and repeats arrays", { a: null, b: "", c: [1, 2], d: 0, e: undefined }, "?c[]=1&c[]=2&d=0"],
    ["sends nothing without pairs", { a: null }, ""],
    ["encodes keys and values, leaving the [] of arrays plain", { "k[x]": "a b", "t/s": ["x&y"] }, "?k%5Bx%5D=a%20b&t%2Fs[]=x%26y"],
    ["writes booleans and numbers as text", { on: true, n: 1.5 }, "?on=true&n=1.5"],
  ])("%s", (_name, query, expected) => {
    expect(encodeQuery(query)).toBe(expected);
  });
});

describe("request core", () => {
  it("joins the base URL without its trailing slash, /api and the path", async () => {
    const rec = recordingFetch(() => Response.json({}));
    await createCore({ baseUrl: "http://hub.test//", fetch: rec.fetch }).request("GET", "/me");
    expect(rec.last().url).toBe("http://hub.test/api/me");
  });

  it("sends Accept always, JSON and its Content-Type only with a body, the token when there is one", async () => {
    const rec = recordingFetch(() => Response.json({}));
    const core = createCore({ baseUrl: "http://hub.test", fetch: rec.fetch, getToken: async () => "t0k" });
    await core.request("POST", "/x", { a: 1 });
    expect(rec.last().headers).toEqual({ Accept: "application/json", "Content-Type": "application/json", Authorization: "Bearer t0k" });
    expect(rec.last().body).toBe('{"a":1}');
    const anon = createCore({ baseUrl: "http://hub.test", fetch: rec.fetch, getToken: () => null });
    await anon.request("DELETE", "/x");
    expect(rec.last().headers).toEqual({ Accept: "application/json" });
    expect(rec.last().body).toBeUndefined();
  });

  it.each([
    ["200 with an empty body resolves with null", () => new Response("", { status: 200 }), null],
    ["200 with text that is not JSON resolves with null", () => new Response("<html>", { status: 200 }), null],
    ["204 resolves with nothing", () => new Response(null, { status: 204 }), undefined],
    ["200 with JSON resolves with it", () => Response.json([1, 2]), [1, 2]],
  ])("%s", async (_name, answer, expected) => {
    const core = createCore({ baseUrl: "http://hub.test", fetch: recordingFetch(answer).fetch });
    expect(await core.request("GET", "/x")).toEqual(expected);
  });

  it("turns an error status into a HubError with the hub's body and message", async () => {
    const body = { message: "Nope.", errors: { email: ["Taken."] } };
    const core = createCore({ baseUrl: "http://hub.test", fetch: recordingFetch(() => Response.json(body, { status: 409 })).fetch });
    const error = await core.request("GET", "/x").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(HubError);
    expect(error).toMatchObject({ status: 409, body, message: "Nope." });
    expect((error as HubError).field("email")).toBe("Taken.");
    expect((error as HubError).field("name")).toBeUndefined();
  });

  it.each([
    ["a long text body keeps its first 200 characters", () => new Response("x".repeat(500), { status: 500 }), "x".repeat(200)],
    ["an empty body reads Request failed with the status", () => new Response("", { status: 502 }), "Request failed (502)"],
    ["a JSON array body is not the hub's error object", () => Response.json(["a"], { status: 400 }), '["a"]'],
    ["an empty message falls back to the status", () => Response.json({ message: "" }, { status: 418 }), "Request failed (418)"],
  ])("%s", async (_name, answer, message) => {
    const core = createCore({ baseUrl: "http://hub.test", fetch: recordingFetch(answer).fetch });
    await expect(core.request("GET", "/x")).rejects.toMatchObject({ message });
  });

  it("calls onUnauthorized on a 401 before rejecting", async () => {
    const onUnauthorized = vi.fn();
    const core = createCore({
      baseUrl: "http://hub.test",
      fetch: recordingFetch(() => Response.json({ message: "Unauthenticated." }, { status: 401 })).fetch,
      onUnauthorized,
    });
    await expect(core.request("GET", "/me")).rejects.toMatchObject({ status: 401 });
    expect(onUnauthorized).toHaveBeenCalledTimes(1);
  });

  it("gives up waiting for the head after the limit, quoting the base URL as passed", async () => {
    vi.useFakeTimers();
    let signal: AbortSignal | undefined;
    const fetch: FetchLike = (_url, init) => {
      signal = init.signal ?? undefined;
      return new Promise(() => {});
    };
    const call = createCore({ baseUrl: "http://hub.test/", fetch, timeoutMs: 1000 }).request("GET", "/me");
    const outcome = call.catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(999);
    expect(signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const error = await outcome;
    expect(error).toBeInstanceOf(HubUnreachableError);
    expect(error).toBeInstanceOf(TypeError);
    expect((error as Error).message).toBe("The hub at http://hub.test/ didn't respond in time.");
    expect(signal?.aborted).toBe(true);
  });

  it("gives up on a body that stalls after the head arrived", async () => {
    vi.useFakeTimers();
    const core = createCore({ baseUrl: "http://hub.test", fetch: async () => stalledBodyResponse(), timeoutMs: 1000 });
    const outcome = core.request("GET", "/me").catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(1000);
    const error = await outcome;
    expect(error).toBeInstanceOf(HubUnreachableError);
    expect((error as Error).message).toBe("The hub at http://hub.test didn't respond in time.");
  });

  it("reports a failed connection as an unreachable hub", async () => {
    const core = createCore({ baseUrl: "http://hub.test", fetch: () => Promise.reject(new TypeError("fetch failed")) });
    const error = await core.request("GET", "/me").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(HubUnreachableError);
    expect((error as Error).message).toBe("fetch failed");
  });

  it("passes other failures on unchanged, a bug in the token accessor included", async () => {
    const bug = new TypeError("Cannot read properties of undefined (reading 'token')");
    const core = createCore({
      baseUrl: "http://hub.test",
      fetch: recordingFetch().fetch,
      getToken: () => {
        throw bug;
      },
    });
    await expect(core.request("GET", "/me")).rejects.toBe(bug);
    const odd = new RangeError("odd");
    const other = createCore({ baseUrl: "http://hub.test", fetch: () => Promise.reject(odd) });
    await expect(other.request("GET", "/me")).rejects.toBe(odd);
  });
});

describe("upload core", () => {
  it("posts one form field with the file name and no Content-Type", async () => {
    const rec = recordingFetch(() => Response.json({ data: 1 }));
    const core = createCore({ baseUrl: "http://hub.test", fetch: rec.fetch, getToken: () => "t" });
    await core.upload("/up", new Blob(["abc"]), "a.png", "logo");
    const form = rec.last().body as FormData;
    expect((form.get("logo") as File).name).toBe("a.png");
    expect(rec.last().headers).toEqual({ Accept: "application/json", Authorization: "Bearer t" });
  });

  it("gives a refused large file the hub's size sentence whatever the body", async () => {
    const core = createCore({ baseUrl: "http://hub.test", fetch: recordingFetch(() => new Response("<h1>413</h1>", { status: 413 })).fetch });
    await expect(core.upload("/up", new Blob(["a"]), "a.txt")).rejects.toMatchObject({
      status: 413,
      body: { message: "That file is larger than this hub accepts." },
    });
  });

  it("stops after its own limit, ignoring the ordinary one", async () => {
    vi.useFakeTimers();
    const core = createCore({ baseUrl: "http://hub.test", fetch: () => new Promise(() => {}), timeoutMs: 10 });
    const outcome = core.upload("/up", "text").catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(119_999);
    await vi.advanceTimersByTimeAsync(1);
    const error = await outcome;
    expect(error).toBeInstanceOf(HubUnreachableError);
    expect((error as Error).message).toBe("The upload took too long and was stopped.");
  });

  it("reads a 204 answer's empty body as null", async () => {
    const core = createCore({ baseUrl: "http://hub.test", fetch: recordingFetch(() => new Response(null, { status: 204 })).fetch });
    expect(await core.upload("/up", "text")).toBeNull();
  });
});
