// The line under the header while boards or a board's cards load: what is loading and from where,
// a word after 4 s, and a way to try again after 15 s.
import { useEffect, useState } from "react";
import { providerName } from "../model/index.ts";
import { pageTexts } from "./texts.ts";

export function LoadingNote({ what, provider, onRetry }: { what: string; provider: string | null; onRetry: () => void }) {
  const [stage, setStage] = useState<0 | 1 | 2>(0);
  useEffect(() => {
    setStage(0);
    const slow = window.setTimeout(() => setStage(1), 4000);
    const stuck = window.setTimeout(() => setStage(2), 15000);
    return () => {
      window.clearTimeout(slow);
      window.clearTimeout(stuck);
    };
  }, [what, provider]);
  const native = !provider || provider === "native";
  const name = native ? null : providerName(provider);
  if (stage === 2) {
    return (
      <p role="status" className="px-1 py-2 text-[12.5px] text-fg-3">
        {pageTexts.tooLong}{" "}
        <button type="button" className="text-focus underline underline-offset-2" onClick={onRetry}>
          {pageTexts.tryAgain}
        </button>
      </p>
    );
  }
  return (
    <p role="status" className="px-1 py-2 text-[12.5px] text-fg-3">
      {pageTexts.loading(what, name)}
      {stage === 1 ? (native ? pageTexts.stillGoing : pageTexts.slowProvider(name!)) : null}
    </p>
  );
}
