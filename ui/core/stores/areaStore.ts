// An area's store of this window's state is cleared as the UI store's per-account fields are: when the
// signed-in account changes. Tests clear it with the one `resetAll`.
import { joinResetAll } from "../links/index.ts";
import { onAccountReset } from "./accountReset";

/** Puts `store` back to `initial()` on an account change and on `resetAll`. */
export function clearsWithAccount<S>(store: { setState: (partial: Partial<S>) => void }, initial: () => Partial<S>): void {
  const clear = () => store.setState(initial());
  onAccountReset(clear);
  joinResetAll(clear);
}
