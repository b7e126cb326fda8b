// The hub's database on disk: it holds password hashes and signing secrets, so what the hub makes for
// it (the folder, the file and SQLite's files beside it) is its user's alone; what was there before
// keeps the modes it had.
import { chmodSync, mkdirSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { testHub } from "./helpers.ts";

const mode = (path: string) => statSync(path).mode & 0o777;
let folder = "";
afterEach(() => rmSync(folder, { recursive: true, force: true }));

describe("the database on disk", () => {
  it("makes its folders 0700 and its files 0600, SQLite's journal files included", async () => {
    folder = mkdtempSync(join(tmpdir(), "devhub-storage-"));
    const file = join(folder, "data", "deeper", "hub.sqlite");
    const hub = await testHub({ database: file });
    try {
      await hub.register();
      expect([mode(join(folder, "data")), mode(join(folder, "data", "deeper"))]).toEqual([0o700, 0o700]);
      // Read while the hub runs, so the WAL and its index are there beside the file.
      const files = readdirSync(join(folder, "data", "deeper")).sort();
      expect(files).toEqual(["hub.sqlite", "hub.sqlite-shm", "hub.sqlite-wal"]);
      for (const name of files) expect([name, mode(join(folder, "data", "deeper", name))]).toEqual([name, 0o600]);
    } finally {
      await hub.close();
    }
  });

  it("leaves a folder and a database file that were already there as they were", async () => {
    folder = mkdtempSync(join(tmpdir(), "devhub-storage-"));
    const data = join(folder, "data");
    mkdirSync(data);
    chmodSync(data, 0o750);
    const file = join(data, "hub.sqlite");
    writeFileSync(file, "");
    chmodSync(file, 0o640);
    const hub = await testHub({ database: file });
    await hub.close();
    expect([mode(data), mode(file)]).toEqual([0o750, 0o640]);
  });
});
