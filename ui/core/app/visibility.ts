// Whether the page's window can be seen: WebKit and browsers tell a page as its window hides and shows.
// A display's tick stops while it is hidden and catches up as it shows again.

/** The page's window is hidden: nothing it draws can be seen. */
export function pageHidden(): boolean {
  return typeof document !== "undefined" && document.visibilityState === "hidden";
}

/** Calls `onShown` each time the page's window shows again; answers the way to stop. */
export function whenShown(onShown: () => void): () => void {
  if (typeof document === "undefined") return () => undefined;
  const listener = () => {
    if (!pageHidden()) onShown();
  };
  document.addEventListener("visibilitychange", listener);
  return () => document.removeEventListener("visibilitychange", listener);
}
