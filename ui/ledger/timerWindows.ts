// What billing hooks into in every window that runs the timer, the quick entry panel included: a
// fresh read of the jobs after every stop (their figures move with the time).
import { refreshJobs } from "../core/cache/reads.ts";
import { onSessionStopped } from "../sessions/index.ts";

onSessionStopped(() => void refreshJobs());
