// The window's client for the signed-in account, and the sign-out.
//
// Seam with the sign-in store: this module does not import the stores. The frame calls
// `configureHub` once at boot with accessors onto the sign-in store (`useAuthStore`):
//   getAuth()          → { hubUrl, token } as held right now (read at every request, never cached)
//   signOut()          → the store's local sign-out (token, user and mustVerify cleared; no hub call)
//   setMustVerify(on)  → the store's `setMustVerify`
// Until then the accessors answer "signed out" against the local hub, and do nothing.
import { HubClient } from "./client.ts";
import type { FetchLike } from "./transport.ts";

export type HubSession = {
  getAuth: () => { hubUrl: string; token: string | null };
  signOut: () => void;
  setMustVerify: (on: boolean) => void;
};

export const fallbackHubUrl = "http://127.0.0.1:8000";
export const logoutTimeoutMs = 5000;

const unconfigured: HubSession = {
  getAuth: () => ({ hubUrl: fallbackHubUrl, token: null }),
  signOut: () => {},
  setMustVerify: () => {},
};

let session: HubSession = unconfigured;
let cached: { url: string; client: HubClient } | null = null;
let baseFetch: FetchLike = (input, init) => globalThis.fetch(input, init);

/** Plugs the sign-in store into the hub client; `fetch` replaces the platform fetch (tests). */
export function configureHub(next: Partial<HubSession> & { fetch?: FetchLike }): void {
  const { fetch, ...accessors } = next;
  session = { ...unconfigured, ...accessors };
  if (fetch) baseFetch = fetch;
  cached = null;
}

/** Back to the unconfigured state (tests). */
export function resetHub(): void {
  session = unconfigured;
  baseFetch = (input, init) => globalThis.fetch(input, init);
  cached = null;
}

/**
 * A fetch that notices the hub refusing work until the e-mail address is confirmed: on a 403 while
 * signed in it reads a copy of the answer in the background and, for {code: "email_unverified"},
 * sets the sign-in store's mustVerify. The answer itself goes back unchanged.
 */
function verificationAwareFetch(fetchFn: FetchLike): FetchLike {
  return async (input, init) => {
    const response = await fetchFn(input, init);
    if (response.status === 403 && session.getAuth().token) {
      response
        .clone()
        .json()
        .then((body: unknown) => {
          const code = (body as { code?: unknown } | null)?.code;
          if (code === "email_unverified" && session.getAuth().token) session.setMustVerify(true);
        })
        .catch(() => {});
    }
    return response;
  };
}

/** The client of the signed-in account; rebuilt only when the hub URL changes. */
export function getHub(): HubClient {
  const { hubUrl } = session.getAuth();
  if (cached && cached.url === hubUrl) return cached.client;
  const client = new HubClient({
    baseUrl: hubUrl,
    getToken: () => session.getAuth().token,
    fetch: verificationAwareFetch((input, init) => baseFetch(input, init)),
    onUnauthorized: () => {
      if (session.getAuth().token) session.signOut();
    },
  });
  cached = { url: hubUrl, client };
  return client;
}

/** A client for a hub without any token: sign-in, registration and password reset. */
export function anonymousHub(hubUrl: string): HubClient {
  return new HubClient({ baseUrl: hubUrl, getToken: () => null, fetch: (input, init) => baseFetch(input, init) });
}

/** The user's own sign-out: local at once, then the token is revoked at the hub in the background. */
export function signOutOfHub(): void {
  const { hubUrl, token } = session.getAuth();
  if (!token) return;
  session.signOut();
  const oneOff = new HubClient({
    baseUrl: hubUrl,
    getToken: () => token,
    fetch: (input, init) => baseFetch(input, init),
    timeoutMs: logoutTimeoutMs,
  });
  oneOff.logout().catch(() => {});
}

/** "Vantle Desktop (<system>)", sent as device_name when signing in. */
export function deviceName(userAgent: string = globalThis.navigator?.userAgent ?? ""): string {
  const system = userAgent.includes("Mac") ? "macOS" : userAgent.includes("Windows") ? "Windows" : "Linux";
  return `Vantle Desktop (${system})`;
}
