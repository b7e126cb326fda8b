// The page's list of host commands (ui/core/bridge/commands.ts) is the host's command table: every
// name the page may call is a command of the host, and every command of the host is on the page's
// list. The table is read from the program given (with its arguments), which prints the compiled
// table's names as a JSON array: `make test` passes src/main/tests/command_names.cpp's program.
//
//   node_modules/.bin/tsx scripts/check-host-commands.ts build/app/command_names
import { execFileSync } from "node:child_process";
import { hostCommands } from "../ui/core/bridge/commands.ts";

const [program, ...args] = process.argv.slice(2);
if (!program) {
  console.error("usage: check-host-commands.ts <program that prints the command table's names> [arguments]");
  process.exit(2);
}
const table: unknown = JSON.parse(execFileSync(program, args, { encoding: "utf8" }));
if (!Array.isArray(table) || !table.every((name) => typeof name === "string")) {
  console.error(`${program} did not print a list of names: ${JSON.stringify(table)}`);
  process.exit(2);
}
const page: string[] = Object.values(hostCommands);
const notOnPage = table.filter((name) => !page.includes(name));
const notInTable = page.filter((name) => !table.includes(name));
if (notOnPage.length > 0) console.error(`host commands not in the page's list: ${notOnPage.join(", ")}`);
if (notInTable.length > 0) console.error(`names the page calls that are not in the host's table: ${notInTable.join(", ")}`);
if (notOnPage.length > 0 || notInTable.length > 0) {
  console.error("Keep ui/core/bridge/commands.ts and src/main/command_table.cpp naming the same commands.");
  process.exit(1);
}
console.log(`host commands: the page's list and the host's table both name the same ${page.length} commands`);
