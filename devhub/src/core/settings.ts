// The stand-in hub's settings, read from the environment with defaults fit for `make run`.
import { randomBytes } from "node:crypto";
import { fileURLToPath } from "node:url";
import type { RegistrationMode } from "../../../ui/core/hub/records.ts";
import type { RealtimeSettings } from "./channels.ts";

export type HubSettings = {
  /** Port on 127.0.0.1; 0 picks a free one (tests). */
  port: number;
  /** SQLite file, or ":memory:". */
  database: string;
  /** Mounts the test-control API under /__test. */
  testControl: boolean;
  registration: RegistrationMode;
  /** Codes accepted when registration is "invite". */
  inviteCodes: string[];
  /** Refuse work with 403 email_unverified until the address is confirmed. */
  requireVerified: boolean;
  /** Print mailed codes on the console (there is no mail server). */
  printMail: boolean;
  demo: { name: string; email: string; password: string } | null;
  /** scrypt cost for new password hashes (a power of two). */
  scryptCost: number;
  /** The live channel: on or off, its public key and its signing secret. */
  realtime: RealtimeSettings;
};

export const defaultDemoPassword = "vantle-demo";
/** devhub/data/devhub.sqlite (the data folder is not committed). */
export const defaultDatabase = fileURLToPath(new URL("../../data/devhub.sqlite", import.meta.url));

/** A signing secret for one run of the hub when none is configured: only the hub itself needs it. */
const freshSecret = () => randomBytes(32).toString("hex");

export function readSettings(env: NodeJS.ProcessEnv = process.env): HubSettings {
  const flag = (name: string) => env[name] === "1" || env[name] === "true";
  const mode = env.DEVHUB_REGISTRATION;
  return {
    port: Number(env.DEVHUB_PORT ?? 8000),
    database: env.DEVHUB_DB ?? defaultDatabase,
    testControl: flag("DEVHUB_TEST"),
    registration: mode === "closed" || mode === "invite" ? mode : "open",
    inviteCodes: (env.DEVHUB_INVITE_CODES ?? "")
      .split(",")
      .map((c) => c.trim())
      .filter(Boolean),
    requireVerified: flag("DEVHUB_REQUIRE_VERIFIED"),
    printMail: !flag("DEVHUB_QUIET"),
    scryptCost: 16384,
    realtime: {
      enabled: env.DEVHUB_REALTIME !== "0" && env.DEVHUB_REALTIME !== "off",
      key: env.DEVHUB_REALTIME_KEY || "vantle-devhub",
      secret: env.DEVHUB_REALTIME_SECRET || freshSecret(),
    },
    demo: flag("DEVHUB_NO_DEMO")
      ? null
      : {
          name: env.DEVHUB_DEMO_NAME ?? "Demo User",
          email: env.DEVHUB_DEMO_EMAIL ?? "demo@vantle.test",
          password: env.DEVHUB_DEMO_PASSWORD ?? defaultDemoPassword,
        },
  };
}

/** Settings for tests: in memory, free port, test control on, no demo account, quiet. */
export function testSettings(overrides: Partial<HubSettings> = {}): HubSettings {
  return {
    port: 0,
    database: ":memory:",
    testControl: true,
    registration: "open",
    inviteCodes: [],
    requireVerified: false,
    printMail: false,
    demo: null,
    // Cheap hashes keep tests quick; the format and the checks are the same.
    scryptCost: 1024,
    realtime: { enabled: true, key: "devhub-test", secret: freshSecret() },
    ...overrides,
  };
}
