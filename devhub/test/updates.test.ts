// The desktop update feed: the newest published release per system and processor, its archive
// streamed with its length, and a download cut short on purpose.
import { mkdtempSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { compareVersions } from "../src/releases/releases.ts";
import { hubForFile } from "./helpers.ts";

const hub = await hubForFile();
const dir = mkdtempSync(join(tmpdir(), "devhub-releases-"));
const archive = join(dir, "vantle.tar.gz");
const bytes = Buffer.from(Array.from({ length: 100_000 }, (_, i) => i % 251));
writeFileSync(archive, bytes);

const publish = (body: Record<string, unknown>) => hub.call("POST", "/__test/releases", { body: { signature: "c2ln", file: archive, ...body } });
const feed = (version = "0.18.3", target = "linux", arch = "x86_64") => hub.call("GET", `/api/releases/desktop/${target}/${arch}/${version}`);

/** GET with Node's client, so a connection that ends early shows as it is. */
function download(url: string): Promise<{ status: number; length: number; received: Buffer; complete: boolean }> {
  return new Promise((resolve, reject) => {
    request(url, (res) => {
      const parts: Buffer[] = [];
      res.on("data", (c: Buffer) => parts.push(c));
      const finish = (complete: boolean) =>
        resolve({ status: res.statusCode ?? 0, length: Number(res.headers["content-length"]), received: Buffer.concat(parts), complete });
      res.on("end", () => finish(res.complete));
      res.on("aborted", () => finish(false));
      res.on("error", () => finish(false));
    })
      .on("error", reject)
      .end();
  });
}

describe("update feed", () => {
  it("answers 204 while nothing is published", async () => {
    expect((await feed()).status).toBe(204);
  });

  it("answers the newest release by version for the caller's system and processor", async () => {
    await publish({ version: "0.19.0", notes: "Older." });
    await publish({ version: "0.20.0-beta.1", notes: "Beta." });
    await publish({ version: "0.20.0", notes: "Newest.", pub_date: "2026-11-10T12:00:00Z" });
    await publish({ version: "0.19.5", notes: "Published last, but older." });
    await publish({ version: "9.0.0", arch: "aarch64" });
    const answer = await feed();
    expect(answer.status).toBe(200);
    expect(answer.body).toMatchObject({ version: "0.20.0", notes: "Newest.", pub_date: "2026-11-10T12:00:00Z", signature: "c2ln" });
    expect(answer.body.url).toMatch(new RegExp(`^${hub.url}/api/releases/download/\\d+$`));
    expect((await feed("0.18.3", "linux", "aarch64")).body.version).toBe("9.0.0");
    expect((await feed("0.18.3", "darwin")).status).toBe(204);
  });

  it("answers the newest even when the caller runs it or something newer: the app compares", async () => {
    await publish({ version: "0.19.0" });
    expect((await feed("0.19.0")).body.version).toBe("0.19.0");
    expect((await feed("1.0.0")).body.version).toBe("0.19.0");
  });

  it("streams the archive with its length", async () => {
    await publish({ version: "0.19.0" });
    const got = await download((await feed()).body.url);
    expect(got).toMatchObject({ status: 200, length: bytes.length, complete: true });
    expect(got.received.equals(bytes)).toBe(true);
  });

  it("can cut a download short while announcing the whole length", async () => {
    await publish({ version: "0.19.0", cut_at: 4096 });
    const got = await download((await feed()).body.url);
    expect(got.length).toBe(bytes.length);
    expect(got.complete).toBe(false);
    expect(got.received.length).toBeLessThan(bytes.length);
  });

  it.each([
    ["a non-version", { version: "latest" }, 422],
    ["no signature", { version: "1.0.0", signature: "" }, 422],
    ["a missing archive", { version: "1.0.0", file: join(dir, "none.tar.gz") }, 422],
    ["a broken cut", { version: "1.0.0", cut_at: -1 }, 400],
  ])("refuses to publish %s", async (_name, body, status) => {
    expect((await publish(body)).status).toBe(status);
    expect((await feed()).status).toBe(204);
  });

  it("answers 404 for an unknown download", async () => {
    expect((await hub.call("GET", "/api/releases/download/999")).status).toBe(404);
  });
});

describe("compareVersions", () => {
  it.each([
    ["1.0.0", "1.0.0", 0],
    ["1.0.1", "1.0.0", 1],
    ["1.10.0", "1.9.0", 1],
    ["1.0.0-beta", "1.0.0", -1],
    ["1.0.0-alpha.1", "1.0.0-alpha.beta", -1],
    ["1.0.0-beta.11", "1.0.0-beta.2", 1],
    ["1.0.0-rc.1", "1.0.0-rc.1.1", -1],
    ["1.0.0+build.5", "1.0.0", 0],
  ])("%s against %s is %i", (a, b, order) => {
    expect(compareVersions(a, b)).toBe(order);
    expect(compareVersions(b, a)).toBe(-order || 0);
  });
});
