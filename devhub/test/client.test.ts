// The page's own hub client against the stand-in hub over real HTTP on 127.0.0.1: each failure
// reaches the user as the right sentence.
import { describe, expect, it, vi } from "vitest";
import { HubClient, HubError, errorText } from "../../ui/core/hub/index.ts";
import { hubForFile, testHub } from "./helpers.ts";

const hub = await hubForFile();

const client = (token: string | null = null, timeoutMs?: number) => new HubClient({ baseUrl: hub.url + "/", getToken: () => token, timeoutMs });

const fault = (body: Record<string, unknown>) => hub.call("POST", "/__test/faults", { body });

describe("hub client against the stand-in hub", () => {
  it("registers, signs in and reads me", async () => {
    const anon = client();
    expect(await anon.registrationMode()).toBe("open");
    const registered = await anon.register({ name: "Ada", email: "ada@example.com", password: "correct horse", device_name: "Vantle Desktop (Linux)" });
    expect(registered.user.email).toBe("ada@example.com");
    const signedIn = await anon.login({ email: "ada@example.com", password: "correct horse", device_name: "Vantle Desktop (Linux)" });
    const me = await client(signedIn.token).me();
    expect(me).toMatchObject({ id: registered.user.id, name: "Ada" });
    expect(me.settings.theme).toBe("dark");
    expect((await client(signedIn.token).connections()).map((c) => c.provider)).toEqual(["native"]);
  });

  it("turns a refused bearer token into a 401 HubError with the hub's message", async () => {
    const onUnauthorized = vi.fn();
    const error = await new HubClient({ baseUrl: hub.url, getToken: () => "revoked", onUnauthorized }).me().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(HubError);
    expect((error as HubError).status).toBe(401);
    expect(errorText(error)).toBe("Unauthenticated.");
    expect(onUnauthorized).toHaveBeenCalledTimes(1);
  });

  it("shows a wrong password as the field's message", async () => {
    await hub.register("ada@example.com", "correct horse");
    const error = await client()
      .login({ email: "ada@example.com", password: "nope", device_name: "D" })
      .catch((e: unknown) => e);
    expect((error as HubError).field("email")).toBe("These credentials do not match our records.");
    expect(errorText(error)).toBe("These credentials do not match our records.");
  });

  it("shows an injected 503 with the hub's message", async () => {
    const { token } = await hub.register();
    await fault({ method: "GET", path: "/api/workspaces", status: 503, body: { message: "The hub is down for maintenance." }, times: 1 });
    const error = await client(token)
      .workspaces()
      .catch((e: unknown) => e);
    expect(error).toMatchObject({ status: 503 });
    expect(errorText(error)).toBe("The hub is down for maintenance.");
    expect(await client(token).workspaces()).toEqual([]);
  });

  it("shows an injected 429 as a wait in minutes from retry-after", async () => {
    await fault({ path: "/api/auth/login", status: 429, headers: { "retry-after": "150" }, body: { message: "Slow down." } });
    const error = await client()
      .login({ email: "a@b.co", password: "x", device_name: "D" })
      .catch((e: unknown) => e);
    expect(errorText(error)).toBe("Too many tries. Wait 3 minutes and try again.");
  });

  it.each([
    ["a stalled body", { stall: "body" }],
    ["a stalled head", { stall: "head" }],
    ["a dropped connection", { refuse: true }],
  ])("shows %s as an unreachable hub", async (_name, how) => {
    const { token } = await hub.register();
    await fault({ path: "/api/me", ...how, times: 1 });
    const error = await client(token, 300)
      .me()
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(TypeError);
    expect(errorText(error)).toBe("Can't reach the hub. Check the hub URL and that it's running.");
  });

  it("keeps a change whose answer is dropped: the caller sees an unreachable hub, the task is there", async () => {
    const { token } = await hub.register();
    const [native] = await client(token).connections();
    const board = await client(token).createBoard(native.id, "Errands");
    const path = `/api/connections/${board.connection_id}/boards/${encodeURIComponent(board.id)}/tasks`;
    await fault({ method: "POST", path, dropAnswer: true, times: 1 });
    const error = await client(token)
      .createTask(board.connection_id, board.id, { title: "Made in the dark" })
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(TypeError);
    const titles = (await client(token).tasks(board.connection_id, board.id)).map((t) => t.title);
    expect(titles.filter((t) => t === "Made in the dark")).toHaveLength(1);
    // Only the one request was taken: the next create answers as ever.
    expect((await client(token).createTask(board.connection_id, board.id, { title: "Seen" })).title).toBe("Seen");
  });

  it("quotes the hub URL in the time-out message", async () => {
    await fault({ path: "/api/me", stall: "body", times: 1 });
    const error = await client("x", 200)
      .me()
      .catch((e: unknown) => e);
    expect((error as Error).message).toBe(`The hub at ${hub.url}/ didn't respond in time.`);
  });

  it("shows a hub that is not running as unreachable", async () => {
    const gone = await testHub();
    const url = gone.url;
    await gone.close();
    const error = await new HubClient({ baseUrl: url }).registrationMode().catch((e: unknown) => e);
    expect(errorText(error)).toBe("Can't reach the hub. Check the hub URL and that it's running.");
  });
});
