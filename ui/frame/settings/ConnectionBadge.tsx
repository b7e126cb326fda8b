// A provider's badge: its initial on its colour.
import { providerColor } from "../../core/cache/records.ts";

export function ConnectionBadge({ provider, size = 28 }: { provider: string; size?: number }) {
  return (
    <span
      aria-hidden
      className="inline-flex shrink-0 items-center justify-center rounded-[8px] text-[12px] font-semibold text-[#0E0E12]"
      style={{ width: size, height: size, background: providerColor(provider) }}
    >
      {(provider[0] ?? "?").toUpperCase()}
    </span>
  );
}
