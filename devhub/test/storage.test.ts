// The hub's database on disk: it holds password hashes and signing secrets, so what the hub makes for
// it (the folder, the file and SQLite's files beside it) is its user's alone; what was there before
// keeps the modes it had.
import { chmodSync, mkdirSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { openDb, tablesOnFirstUse, type Db } from "../src/core/db.ts";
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

describe("an area's tables, made on first use", () => {
  // Without IF NOT EXISTS: a second run of the schema on the same database would throw.
  const schema = "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL)";
  const tableNames = (db: Db) => db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'notes'").pluck().all();

  it("runs the schema once per database, and a second database gets its own", () => {
    const notes = tablesOnFirstUse(schema);
    const first = openDb(":memory:");
    const second = openDb(":memory:");
    try {
      expect(tableNames(first)).toEqual([]);
      for (let i = 0; i < 3; i++) expect(notes(first)).toBe(first);
      expect([tableNames(first), tableNames(second)]).toEqual([["notes"], []]);
      notes(first).prepare("INSERT INTO notes (body) VALUES (?)").run("kept");
      expect(notes(second)).toBe(second);
      expect(tableNames(second)).toEqual(["notes"]);
      expect(notes(first).prepare("SELECT body FROM notes").pluck().all()).toEqual(["kept"]);
    } finally {
      first.close();
      second.close();
    }
  });

  it("hands extra arguments to a make function, which a store reached meanwhile finds under way", () => {
    const runs: string[] = [];
    const notes = tablesOnFirstUse((db, who: string) => {
      runs.push(who);
      db.exec(schema);
      // A store the make reaches asks again: it gets the database, not a second run.
      expect(notes(db, "inside")).toBe(db);
    });
    const db = openDb(":memory:");
    try {
      notes(db, "first");
      notes(db, "later");
      expect(runs).toEqual(["first"]);
    } finally {
      db.close();
    }
  });

  it("tries a make that threw again on the next use", () => {
    let calls = 0;
    const notes = tablesOnFirstUse((db) => {
      calls++;
      if (calls === 1) throw new Error("disk full");
      db.exec(schema);
    });
    const db = openDb(":memory:");
    try {
      expect(() => notes(db)).toThrow("disk full");
      expect(notes(db)).toBe(db);
      notes(db);
      expect([calls, tableNames(db)]).toEqual([2, ["notes"]]);
    } finally {
      db.close();
    }
  });
});
