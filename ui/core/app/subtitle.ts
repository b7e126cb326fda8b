// The line beside a screen's name in the main window's header: the route's own (navRoutes.ts) unless
// the screen shown says what it is showing now (the Ledger, per tab).
import { useEffect } from "react";
import { create } from "zustand";

const useSubtitle = create<{ text: string | null }>(() => ({ text: null }));

/** While the calling screen is mounted, the header says `text` beside its name (null: the route's own). */
export function useScreenSubtitle(text: string | null): void {
  useEffect(() => {
    useSubtitle.setState({ text });
    return () => useSubtitle.setState({ text: null });
  }, [text]);
}

/** The subtitle the header shows for a route whose own is `own`. */
export function useShownSubtitle(own: string | null): string | null {
  const told = useSubtitle((s) => s.text);
  return told ?? own;
}
