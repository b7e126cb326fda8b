// Desktop releases the hub offers as updates: one signed archive per version, target and processor.
import { statSync } from "node:fs";
import { tablesOnFirstUse, type Db } from "../core/db.ts";
import { invalid } from "../core/http.ts";

const schema = `
CREATE TABLE IF NOT EXISTS releases (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  target TEXT NOT NULL,
  arch TEXT NOT NULL,
  version TEXT NOT NULL,
  notes TEXT NOT NULL,
  pub_date TEXT NOT NULL,
  signature TEXT NOT NULL,
  file TEXT NOT NULL,
  cut_at INTEGER
);
`;

const tables = tablesOnFirstUse(schema);

export interface Release {
  id: number;
  target: string;
  arch: string;
  version: string;
  notes: string;
  pub_date: string;
  /** The minisign signature file, base64. */
  signature: string;
  /** The archive on this machine. */
  file: string;
  /** Tests only: the download stops after this many bytes while announcing the whole length. */
  cut_at: number | null;
}

const semver = /^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(?:-([0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*))?(?:\+[0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*)?$/;

export const isVersion = (v: unknown): v is string => typeof v === "string" && semver.test(v);

/** Semantic-version order: numbers by value, a pre-release before its release, build metadata ignored. */
export function compareVersions(a: string, b: string): number {
  const pa = semver.exec(a);
  const pb = semver.exec(b);
  if (!pa || !pb) throw new Error(`not a version: ${pa ? b : a}`);
  for (let i = 1; i <= 3; i++) {
    const d = Number(pa[i]) - Number(pb[i]);
    if (d !== 0) return Math.sign(d);
  }
  const ra = pa[4];
  const rb = pb[4];
  if (ra === undefined || rb === undefined) return ra === rb ? 0 : ra === undefined ? 1 : -1;
  const xa = ra.split(".");
  const xb = rb.split(".");
  for (let i = 0; i < Math.max(xa.length, xb.length); i++) {
    if (xa[i] === undefined) return -1;
    if (xb[i] === undefined) return 1;
    const na = /^\d+$/.test(xa[i]!);
    const nb = /^\d+$/.test(xb[i]!);
    if (na && nb) {
      const d = Number(xa[i]) - Number(xb[i]);
      if (d !== 0) return Math.sign(d);
    } else if (na !== nb) {
      return na ? -1 : 1;
    } else if (xa[i] !== xb[i]) {
      return xa[i]! < xb[i]! ? -1 : 1;
    }
  }
  return 0;
}

export interface NewRelease {
  target: string;
  arch: string;
  version: string;
  notes: string;
  pub_date: string;
  signature: string;
  file: string;
  cut_at: number | null;
}

export function publishRelease(db: Db, r: NewRelease): Release {
  if (!isVersion(r.version)) throw invalid({ version: "Give the release a version such as 1.2.3." });
  if (r.signature === "") throw invalid({ signature: "Give the release its signature." });
  try {
    if (!statSync(r.file).isFile()) throw new Error();
  } catch {
    throw invalid({ file: "The release's archive is not a file on this machine." });
  }
  const info = tables(db)
    .prepare("INSERT INTO releases (target, arch, version, notes, pub_date, signature, file, cut_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
    .run(r.target, r.arch, r.version, r.notes, r.pub_date, r.signature, r.file, r.cut_at);
  return { id: Number(info.lastInsertRowid), ...r };
}

/** The newest release published for a target and processor (the latest published wins a tie). */
export function newestRelease(db: Db, target: string, arch: string): Release | null {
  const rows = tables(db).prepare("SELECT * FROM releases WHERE target = ? AND arch = ? ORDER BY id DESC").all(target, arch) as Release[];
  let best: Release | null = null;
  for (const row of rows) if (best === null || compareVersions(row.version, best.version) > 0) best = row;
  return best;
}

export function releaseById(db: Db, id: number): Release | null {
  return (tables(db).prepare("SELECT * FROM releases WHERE id = ?").get(id) as Release | undefined) ?? null;
}

export function clearReleases(db: Db): void {
  tables(db).prepare("DELETE FROM releases").run();
}
