// Links to the outside world open in the default browser or app; the host keeps the window on the
// app page, so a link followed inside it would go nowhere.
import { openExternal } from "../../core/bridge/index.ts";
import { showToast } from "../../core/toast/store.ts";

const outside = /^(https?:|mailto:|tel:)/i;

export function externalTarget(event: MouseEvent): string | null {
  if (event.defaultPrevented || event.button !== 0) return null;
  const start = event.target as Element | null;
  const link = start?.closest?.("a[href]") as HTMLAnchorElement | null;
  if (!link) return null;
  const href = link.getAttribute("href") ?? "";
  return outside.test(href.trim()) ? link.href || href : null;
}

/** Installs the capture-phase click listener. Returns the remover. */
export function installExternalLinks(target: Document = document): () => void {
  const onClick = (event: MouseEvent) => {
    const url = externalTarget(event);
    if (!url) return;
    event.preventDefault();
    openExternal(url).catch(() => showToast("error", "Could not open that link."));
  };
  target.addEventListener("click", onClick, true);
  return () => target.removeEventListener("click", onClick, true);
}
