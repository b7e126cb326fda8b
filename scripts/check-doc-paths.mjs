#!/usr/bin/env node
// Checks that the paths the docs name exist, so the map and the READMEs cannot point at files that moved.
//
//   node scripts/check-doc-paths.mjs [--root DIR] [file.md ...]   (no files: every Markdown file git tracks)
//
// What counts as a named path:
// - a backticked word with a slash in it (`ui/sessions/links.ts`, `src/*/tests`, `e2e/host.test.ts`),
//   found from the repository's root or from the folder of the doc that names it; `*` stands for any
//   part of one folder or file name;
// - a backticked source file name alone (`keeper.cpp`): a tracked file of that name must be in the
//   doc's folder or below it, or at the root (anywhere, for the docs at the root and in docs/);
// - a Markdown link's target (`[the map](docs/ARCHITECTURE.md)`), from the doc's folder;
// - a plain word beginning with one of the tree's top-level folders (src/main/app.cpp, devhub/README.md).
// Left alone: URLs, absolute paths (`/api/me`, `/dev/dri`), words with spaces or placeholders
// (`<id>`, `{x}`, `…`), and the paths the build or a run makes (listed in `made` below).
// Exits 1 naming each doc, line and path that is missing; 0 when every path is there.
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, posix, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";

let root = resolve(dirname(fileURLToPath(import.meta.url)), "..");

/** Paths made by the build or at run time, never in the tree. */
const made = ["ui/dist", "devhub/data", "node_modules", "build"];

/** The extensions that make a backticked word without a slash a source file of this tree. */
const fileName = /^[\w.-]+\.(ts|tsx|mts|mjs|cjs|js|cpp|h|c|sh|cmake)$/;

function tracked() {
  const out = execFileSync("git", ["ls-files", "-z"], { cwd: root, encoding: "utf8", maxBuffer: 64 << 20 });
  return out.split("\0").filter(Boolean);
}

/** Whether a relative path exists under `base`; `*` matches within one name. */
function exists(base, path) {
  const parts = path
    .replace(/\/+$/, "")
    .split("/")
    .filter((p) => p !== "" && p !== ".");
  let places = [base];
  for (const part of parts) {
    const next = [];
    for (const place of places) {
      if (part === "..") next.push(dirname(place));
      else if (!part.includes("*")) {
        const full = join(place, part);
        if (existsSync(full)) next.push(full);
      } else {
        const pattern = new RegExp(`^${part.replace(/[.+?^${}()|[\]\\]/g, "\\$&").replace(/\*/g, ".*")}$`);
        let names = [];
        try {
          if (statSync(place).isDirectory()) names = readdirSync(place);
        } catch {
          names = [];
        }
        for (const name of names) if (pattern.test(name)) next.push(join(place, name));
      }
    }
    if (next.length === 0) return false;
    places = next;
  }
  return true;
}

const isMade = (path) => made.some((m) => path === m || path.startsWith(`${m}/`));

/** Every path a doc names, with its line: `{ line, path, kind }`, kind "path", "name" or "link".
 *  `folders` are the tree's top-level folders: a plain word beginning with one of them is a path too. */
export function namedPaths(text, folders = []) {
  const plain = folders.length
    ? new RegExp(`(?<![\\w/.@-])((?:${folders.map((f) => f.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")).join("|")})/[\\w./*-]*)`, "g")
    : null;
  const found = [];
  let fenced = false;
  text.split("\n").forEach((lineText, i) => {
    const line = i + 1;
    if (/^\s*(```|~~~)/.test(lineText)) {
      fenced = !fenced;
      return;
    }
    if (fenced) return;
    for (const m of lineText.matchAll(/\[[^\]]*\]\(([^)\s]+)\)/g)) {
      const target = m[1].replace(/#.*$/, "");
      if (target && !/^[a-z]+:/i.test(target)) found.push({ line, path: target, kind: "link" });
    }
    if (plain) {
      const rest = lineText
        .replace(/`[^`\n]*`/g, " ")
        .replace(/\[[^\]]*\]\([^)]*\)/g, " ")
        .replace(/[a-z]+:\/\/\S+/gi, " ");
      for (const m of rest.matchAll(plain)) {
        const path = m[1].replace(/[.]+$/, "");
        found.push({ line, path, kind: "path" });
      }
    }
    for (const m of lineText.matchAll(/`([^`\n]+)`/g)) {
      const word = m[1].trim();
      if (/[\s<>{}…"'=,;()|$]/.test(word) || word.includes("://") || word.startsWith("/") || word.startsWith("~")) continue;
      if (word.includes("/")) {
        if (/^[\w.*-]+(\/[\w.*-]+)*\/?$/.test(word) && /[a-z]/i.test(word)) found.push({ line, path: word, kind: "path" });
      } else if (fileName.test(word)) found.push({ line, path: word, kind: "name" });
    }
  });
  return found;
}

/** The missing paths of one doc (its path relative to the root), each as "doc:line: `path` …". */
export function missingPaths(doc, text, names, folders) {
  const folder = join(root, dirname(doc));
  const problems = [];
  for (const { line, path, kind } of namedPaths(text, folders)) {
    if (kind === "link") {
      if (!exists(folder, path)) problems.push(`${doc}:${line}: link to ${path}: no such file or folder`);
    } else if (kind === "name") {
      // A README inside a folder speaks of that folder's files; the docs at the top, of the whole tree.
      const within = dirname(doc) === "." || dirname(doc) === "docs" ? "" : `${dirname(doc)}/`;
      const named = names.get(path) ?? [];
      if (!named.some((f) => f.startsWith(within) || f === path))
        problems.push(`${doc}:${line}: \`${path}\`: no tracked file ${within ? `under ${within} ` : ""}has this name`);
    } else if (!isMade(path) && !exists(root, path) && !exists(folder, path)) {
      const from = dirname(doc) === "." ? "the repository's root" : `the root or ${dirname(doc)}/`;
      problems.push(`${doc}:${line}: \`${path}\`: no such file or folder (looked from ${from})`);
    }
  }
  return problems;
}

function main(args) {
  if (args[0] === "--root") {
    root = resolve(args[1]);
    args = args.slice(2);
  }
  const files = tracked();
  const names = new Map();
  for (const f of files) names.set(posix.basename(f), [...(names.get(posix.basename(f)) ?? []), f]);
  const docs = args.length > 0 ? args.map((a) => relative(root, resolve(root, a))) : files.filter((f) => f.endsWith(".md"));
  const folders = [...new Set(files.filter((f) => f.includes("/")).map((f) => f.split("/")[0]))].filter((f) => !f.startsWith("."));
  const problems = docs.flatMap((doc) => missingPaths(doc, readFileSync(join(root, doc), "utf8"), names, folders));
  if (problems.length > 0) {
    console.error(problems.join("\n"));
    console.error(
      `\n${problems.length} path(s) named in the docs do not exist: correct the doc to the file's new place ` +
        "(a word that is no path of this tree: reword it so it does not read as one).",
    );
    return 1;
  }
  console.log(`doc paths: every path named in ${docs.length} doc(s) exists`);
  return 0;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  process.exitCode = main(process.argv.slice(2));
}
