import { Loader2 } from "lucide-react";
import { classNames } from "./classNames.ts";

export function Spinner({ className, size = 14 }: { className?: string; size?: number }) {
  return <Loader2 size={size} aria-hidden className={classNames("animate-spin text-fg-3", className)} />;
}
