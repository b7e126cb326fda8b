// Starting a stand-in hub on a free port with an in-memory database, and calling it over HTTP.
import { afterAll, beforeEach } from "vitest";
import type { Router } from "../src/core/router.ts";
import { startHub, type RunningHub } from "../src/server.ts";
import { testSettings, type HubSettings } from "../src/core/settings.ts";

export type Call = (
  method: string,
  path: string,
  options?: { token?: string | null; body?: unknown; headers?: Record<string, string> },
) => Promise<{
  status: number;
  // A reply's body is whatever JSON the route sent; each test reads into it the way that route answers.
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  body: any;
  headers: Headers;
}>;

export async function testHub(overrides: Partial<HubSettings> = {}, extra: Array<(router: Router) => void> = []) {
  const running: RunningHub = await startHub(testSettings(overrides), extra);
  const call: Call = async (method, path, options = {}) => {
    const headers: Record<string, string> = { Accept: "application/json", ...options.headers };
    if (options.token) headers.Authorization = `Bearer ${options.token}`;
    let body: string | undefined;
    if (options.body !== undefined) {
      headers["Content-Type"] = "application/json";
      body = JSON.stringify(options.body);
    }
    const response = await fetch(running.url + path, { method, headers, body });
    const text = await response.text();
    return { status: response.status, body: text === "" ? null : JSON.parse(text), headers: response.headers };
  };
  const register = async (email = "ada@example.com", password = "correct horse") => {
    const answer = await call("POST", "/api/auth/register", {
      body: { name: "Ada", email, password, device_name: "Test laptop" },
    });
    return answer.body as { token: string; user: { id: number; email: string } };
  };
  return { ...running, call, register };
}

export type TestHub = Awaited<ReturnType<typeof testHub>>;

/**
 * The one stand-in hub of a test file: started while the file loads, emptied before each of its
 * tests (before the file's own beforeEach hooks) and closed after the last one.
 */
export async function hubForFile(overrides: Partial<HubSettings> = {}): Promise<TestHub> {
  const hub = await testHub(overrides);
  afterAll(() => hub.close());
  beforeEach(async () => {
    await hub.call("POST", "/__test/reset");
  });
  return hub;
}

/**
 * A native board of the user's holding cards with these ids (titled "Task <id>"), for writes that
 * name a card: the hub takes those only on cards their writer reaches. Answers its connection id.
 */
export async function boardWithCards(hub: TestHub, userId: number, boardId: string, taskIds: string[], name = "Client work"): Promise<string> {
  const made = await hub.call("POST", "/__test/boards", {
    body: { user_id: userId, provider: "native", boards: [{ id: boardId, name, tasks: taskIds.map((id) => ({ id, title: `Task ${id}` })) }] },
  });
  if (made.status !== 200) throw new Error(`The board could not be made: ${made.status}`);
  return String(made.body.data.connection_id);
}
