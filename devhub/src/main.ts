// Stand-in hub: started by `make run` and the tests. Settings come from the environment (settings.ts).
import { prepareDemo } from "./demo.ts";
import { startHub } from "./server.ts";
import { readSettings } from "./core/settings.ts";

const settings = readSettings();
const running = await startHub(settings);

// The demo account is ready before the hub says it listens: whoever waits for that line (make run,
// the tests) signs in to a finished week, never a half-made one.
let demoLine: string | null = null;
if (settings.demo) {
  const { demo } = settings;
  try {
    const made = await prepareDemo(running, demo);
    demoLine =
      made === "made"
        ? `devhub demo account: ${demo.email} / password ${demo.password} (a week of work made for it)`
        : `devhub demo account: ${demo.email} (kept from an earlier start, with the password it has)`;
  } catch (error) {
    demoLine = `devhub demo account: ${demo.email} / password ${demo.password} (its week could not be made: ${String(error instanceof Error ? error.message : error)})`;
  }
}
console.log(`devhub listening on ${running.url}${settings.testControl ? " (test control on)" : ""}`);
if (demoLine) console.log(demoLine);

const stop = () => void running.close().then(() => process.exit(0));
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
