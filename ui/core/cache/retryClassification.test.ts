// How the real hub transport's failures are judged by the write runner: a request that got no
// answer in time may have been carried out, so it is not sent again; a refused connection is.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { createCore } from "../hub/transport";
import { isRetryable, isTimedOut } from "./retry";

let server: Server;
let port: number;
let closedPort: number;

beforeAll(async () => {
  server = createServer((req, res) => {
    if (req.url === "/api/slow-head") return; // never answers
    res.writeHead(200, { "content-type": "application/json" });
    res.write("{"); // the head arrives, the body never ends
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  port = (server.address() as AddressInfo).port;
  const spare = createServer();
  await new Promise<void>((resolve) => spare.listen(0, "127.0.0.1", resolve));
  closedPort = (spare.address() as AddressInfo).port;
  await new Promise<void>((resolve) => spare.close(() => resolve()));
});
afterAll(() => {
  server.closeAllConnections();
  return new Promise<void>((resolve) => server.close(() => resolve()));
});

async function failureOf(baseUrl: string, path: string): Promise<unknown> {
  const core = createCore({ baseUrl, timeoutMs: 100 });
  try {
    await core.request("POST", path, { title: "New task" });
  } catch (error) {
    return error;
  }
  throw new Error("the request did not fail");
}

describe("judging the transport's failures", () => {
  it.each([
    ["no answer in time", () => failureOf(`http://127.0.0.1:${port}`, "/slow-head"), true],
    ["the body never finished", () => failureOf(`http://127.0.0.1:${port}`, "/slow-body"), true],
    ["the connection was refused", () => failureOf(`http://127.0.0.1:${closedPort}`, "/tasks"), false],
  ])("%s", async (_name, fail, timedOut) => {
    const error = await fail();
    expect(isRetryable(error)).toBe(true);
    expect(isTimedOut(error)).toBe(timedOut);
  });
});
