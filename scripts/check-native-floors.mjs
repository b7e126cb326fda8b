#!/usr/bin/env node
// Checks the host's floors over its #include lines, the way `.dependency-cruiser.cjs` checks the page's
// and the stand-in hub's imports: src/framework is the floor (the desktop framework, apart from the
// app), then src/diag, src/apple and src/busy in that order, then src/main on top, the one place that
// knows them all. A folder includes itself and the folders listed before it, never one after.
//
//   node scripts/check-native-floors.mjs [--root DIR]
//
// Exits 1 naming each file, line and include that reaches up; 0 when every arrow points down.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

/** The host's folders under src/, bottom first. */
const floors = ["framework", "diag", "apple", "busy", "main"];

let root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const at = process.argv.indexOf("--root");
if (at !== -1) root = resolve(process.argv[at + 1]);

const files = execFileSync("git", ["ls-files", "-z", "--", "src"], { cwd: root, encoding: "utf8" })
  .split("\0")
  .filter((f) => /\.(h|hpp|c|cc|cpp|mm)$/.test(f));

const floorOf = (path) => floors.indexOf(path.split("/")[0]);
const wrong = [];
for (const file of files) {
  const from = floorOf(file.slice("src/".length));
  if (from === -1) continue;
  readFileSync(join(root, file), "utf8")
    .split("\n")
    .forEach((line, i) => {
      const m = /^\s*#\s*include\s+"([^"]+)"/.exec(line);
      if (!m) return;
      const to = floorOf(m[1]);
      if (to > from) wrong.push(`${file}:${i + 1}: includes "${m[1]}": src/${floors[from]} stands below src/${floors[to]}`);
    });
}

if (wrong.length > 0) {
  console.error(wrong.join("\n"));
  console.error(
    `\n${wrong.length} include(s) reach a floor above their own (floors bottom first: ${floors.map((f) => `src/${f}`).join(", ")}): ` +
      "move what both need down a floor, or let the upper floor hand it in (a callback or a registration).",
  );
  process.exit(1);
}
console.log(
  `native floors: every include of ${files.length} files points to its own floor or one below (${floors.map((f) => `src/${f}`).join(", ")}, bottom first)`,
);
