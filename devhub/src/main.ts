// Stand-in hub: started by `make run` and the tests. Settings come from the environment (settings.ts).
import { hashPassword } from "./auth.ts";
import { startHub } from "./server.ts";
import { readSettings } from "./settings.ts";
import { createUser, userByEmail } from "./users.ts";

const settings = readSettings();
const running = await startHub(settings);
console.log(`devhub listening on ${running.url}${settings.testControl ? " (test control on)" : ""}`);

if (settings.demo) {
  const { demo } = settings;
  const existing = userByEmail(running.hub, demo.email);
  // The printed password always works: an existing demo account takes the configured one again.
  if (existing) running.hub.db.prepare("UPDATE users SET password_hash = ? WHERE id = ?").run(await hashPassword(demo.password, settings.scryptCost), existing.id);
  else await createUser(running.hub, { ...demo, verified: true });
  console.log(`devhub demo account: ${demo.email} / password ${demo.password}`);
}

const stop = () => void running.close().then(() => process.exit(0));
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
