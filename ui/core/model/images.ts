// Where an image may come from. Text that teammates and providers write (a card's description, its
// comments, a note brought in from Notes) may name an image anywhere; opening the card must not fetch
// it, or anyone who can write there learns who read it and when, and can make the app knock on
// addresses inside the reader's own network. So such an image shows by itself only when it is one of
// the hub's own files; any other web address waits until the reader asks for that one image.

/** An image named in Markdown: the hub's own file (shown), a web address (shown when asked), or nothing. */
export type MarkdownImageSource = { kind: "hub"; url: string } | { kind: "ask"; url: string; host: string } | { kind: "none" };

/** The origin of an http(s) address ("http://127.0.0.1:8000"), or null for anything else. */
export function webOrigin(address: string | null | undefined): string | null {
  if (!address) return null;
  try {
    const url = new URL(address);
    return url.protocol === "http:" || url.protocol === "https:" ? url.origin : null;
  } catch {
    return null;
  }
}

/**
 * What becomes of an image `src` in Markdown read from the hub at `hubUrl`: a file of the hub (its
 * origin, under "/files/") shows; another http(s) address is asked for; anything else (a relative
 * path, another scheme, an address carrying a user name or password) loads nothing.
 */
export function markdownImageSource(src: string | null | undefined, hubUrl: string | null | undefined): MarkdownImageSource {
  if (!src) return { kind: "none" };
  let url: URL;
  try {
    url = new URL(src);
  } catch {
    return { kind: "none" };
  }
  if ((url.protocol !== "http:" && url.protocol !== "https:") || url.username !== "" || url.password !== "") return { kind: "none" };
  const hub = webOrigin(hubUrl);
  if (hub !== null && url.origin === hub && url.pathname.startsWith("/files/")) return { kind: "hub", url: url.href };
  return { kind: "ask", url: url.href, host: url.host };
}

/**
 * The page's image policy (a content security policy's directive): images only from the app itself,
 * the hub it is signed in to, and the page's own data: and blob: pictures.
 */
export function imagePolicy(hubUrl: string | null | undefined): string {
  const hub = webOrigin(hubUrl);
  return `img-src 'self' data: blob:${hub ? ` ${hub}` : ""}`;
}

/** The largest image a reader's click fetches (a card's own files stop at 20 MB). */
export const askedImageMaxBytes = 20 * 1024 * 1024;
