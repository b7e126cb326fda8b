// The page's image policy, as a content security policy of the page's own: images only from the app,
// the hub the window is signed in to, and data: and blob: pictures. The host's policy lets images come
// from the web; a page policy can only narrow it, and cannot be widened again once in force, so it is
// put in once the window first has a hub to name, and a window signed in to a hub of another origin
// later loads again (once the sign-in is stored) to name that one.
import { imagePolicy, webOrigin } from "../model/images.ts";
import { afterAuthWrites, useAuthStore, type AuthState } from "../stores/index.ts";

let named: string | null = null;

/** The hub origin the policy in force names, or null before there is one. */
export function imagePolicyHub(): string | null {
  return named;
}

function putInPolicy(doc: Document, hubUrl: string): void {
  const meta = doc.createElement("meta");
  meta.httpEquiv = "Content-Security-Policy";
  meta.content = imagePolicy(hubUrl);
  doc.head.appendChild(meta);
}

/**
 * Puts the policy in as soon as this window is signed in, and follows the sign-in from then on.
 * `reload` is how the window loads again (tests pass their own). Returns the stopper.
 */
export function followImagePolicy(doc: Document = document, reload: () => void = () => location.reload()): () => void {
  let reloading = false;
  const follow = (state: Pick<AuthState, "hubUrl" | "token" | "user">) => {
    if (!state.token || !state.user) return;
    const origin = webOrigin(state.hubUrl);
    if (origin === null) return;
    if (named === null) {
      putInPolicy(doc, state.hubUrl);
      named = origin;
    } else if (origin !== named && !reloading) {
      reloading = true;
      // The sign-in's record is queued for storage after its subscribers have run: wait for that too.
      void Promise.resolve().then(afterAuthWrites).then(reload);
    }
  };
  follow(useAuthStore.getState());
  return useAuthStore.subscribe(follow);
}
