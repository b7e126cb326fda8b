// The window's one server-state cache.
import { focusManager, QueryClient } from "@tanstack/react-query";
import { HubError } from "../hub/errors";

/** How long fetched data counts as fresh. */
export const FRESH_MS = 20_000;

/** A failed read is tried again while fewer than 2 tries failed, never after a hub answer below 500. */
export function shouldRetryRead(failureCount: number, error: unknown): boolean {
  if (error instanceof HubError && error.status < 500) return false;
  return failureCount < 2;
}

export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        staleTime: FRESH_MS,
        retry: shouldRetryRead,
        refetchOnWindowFocus: true,
        refetchOnMount: true,
      },
    },
  });
}

export const queryClient = createQueryClient();

// A desktop window that regains focus is not always made visible again (it may never have been
// hidden), so focus itself counts as the window coming back. Losing focus does not stop polling.
if (typeof window !== "undefined" && typeof window.addEventListener === "function") {
  focusManager.setEventListener((handleFocus) => {
    const onVisibility = () => handleFocus(document.visibilityState === "visible");
    const onFocus = () => handleFocus(true);
    window.addEventListener("visibilitychange", onVisibility, false);
    window.addEventListener("focus", onFocus, false);
    return () => {
      window.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("focus", onFocus);
    };
  });
}
