// A fetch stand-in that records each call and answers from a queue of canned responses.
import type { FetchLike } from "../transport.ts";

export type Recorded = { url: string; method: string; headers: Record<string, string>; body: unknown };

export function recordingFetch(answer: () => Response = () => Response.json({})) {
  const calls: Recorded[] = [];
  const fetch: FetchLike = async (input, init) => {
    const headers = { ...(init.headers as Record<string, string>) };
    calls.push({ url: input, method: init.method ?? "GET", headers, body: init.body });
    return answer();
  };
  return { fetch, calls, last: () => calls[calls.length - 1] };
}
