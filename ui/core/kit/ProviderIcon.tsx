// A provider's mark: our own drawings of the services' logos, Vantle's own board for native boards,
// and for any other provider a rounded square in its colour with its first letter.
import { providerColor } from "../cache/records.ts";

export interface ProviderIconProps {
  provider: string;
  /** Pixels; 16 unless told. */
  size?: number;
}

function Mark({ provider }: { provider: string }) {
  switch (provider) {
    case "native":
      // A board of Vantle's own: three columns on a square in Vantle's colour. Still, with nothing
      // that turns or fills, so it is never taken for something loading.
      return (
        <>
          <rect x="2" y="2" width="20" height="20" rx="5.5" fill="var(--vt-focus)" />
          <rect x="5.5" y="6" width="3.6" height="11.5" rx="1.2" fill="#0E0E12" />
          <rect x="10.2" y="6" width="3.6" height="7.5" rx="1.2" fill="#0E0E12" />
          <rect x="14.9" y="6" width="3.6" height="9.5" rx="1.2" fill="#0E0E12" />
        </>
      );
    case "trello":
      return (
        <>
          <rect x="2" y="2" width="20" height="20" rx="4" fill="#0C66E4" />
          <rect x="5.5" y="5.5" width="5.5" height="12" rx="1.2" fill="#fff" />
          <rect x="13" y="5.5" width="5.5" height="7.5" rx="1.2" fill="#fff" />
        </>
      );
    case "clickup":
      return (
        <>
          <path d="M4 16.5l3-2.3c1.6 2.1 3.2 3.1 5 3.1s3.4-1 5-3.1l3 2.3c-2.3 3-4.9 4.5-8 4.5s-5.7-1.5-8-4.5z" fill="#7B68EE" />
          <path d="M12 6.8L6.6 11.5 4.2 8.7 12 2l7.8 6.7-2.4 2.8z" fill="#FD71AF" />
        </>
      );
    case "github":
      return (
        <path
          fill="#C9D1D9"
          d="M12 2a10 10 0 0 0-3.16 19.49c.5.09.68-.22.68-.48v-1.7c-2.78.6-3.37-1.34-3.37-1.34-.45-1.16-1.1-1.46-1.1-1.46-.9-.62.07-.6.07-.6 1 .07 1.53 1.03 1.53 1.03.9 1.52 2.34 1.08 2.91.83.09-.65.35-1.08.63-1.33-2.22-.25-4.55-1.11-4.55-4.94 0-1.09.39-1.98 1.03-2.68-.1-.25-.45-1.27.1-2.64 0 0 .84-.27 2.75 1.02a9.5 9.5 0 0 1 5 0c1.91-1.29 2.75-1.02 2.75-1.02.55 1.37.2 2.39.1 2.64.64.7 1.03 1.59 1.03 2.68 0 3.84-2.34 4.69-4.57 4.93.36.31.68.92.68 1.85v2.74c0 .27.18.58.69.48A10 10 0 0 0 12 2z"
        />
      );
    case "missive":
      return (
        <>
          <rect x="2" y="4" width="20" height="16" rx="4" fill="#2F9BFF" />
          <path d="M5.5 8l6.5 5 6.5-5" fill="none" stroke="#fff" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" />
        </>
      );
    case "stripe":
      return (
        <>
          <rect x="2" y="2" width="20" height="20" rx="5" fill="#635BFF" />
          <path
            d="M11.3 9.6c0-.6.5-.9 1.3-.9 1.1 0 2.5.3 3.6 1V6.6a9.6 9.6 0 0 0-3.6-.7c-2.9 0-4.9 1.5-4.9 4 0 3.9 5.4 3.3 5.4 5 0 .7-.6.9-1.4.9-1.2 0-2.8-.5-4-1.2v3.2c1.4.6 2.8.8 4 .8 3 0 5-1.5 5-4 0-4.2-5.4-3.5-5.4-5z"
            fill="#fff"
          />
        </>
      );
    default:
      return null;
  }
}

const drawn = new Set(["native", "trello", "clickup", "github", "missive", "stripe"]);

export function ProviderIcon({ provider, size = 16 }: ProviderIconProps) {
  if (drawn.has(provider)) {
    return (
      <svg width={size} height={size} viewBox="0 0 24 24" role="img" aria-label={provider} data-provider={provider}>
        <Mark provider={provider} />
      </svg>
    );
  }
  return (
    <span
      role="img"
      aria-label={provider}
      data-provider={provider}
      style={{
        display: "inline-flex",
        alignItems: "center",
        justifyContent: "center",
        width: size,
        height: size,
        borderRadius: size / 4,
        background: providerColor(provider),
        color: "#0E0E12",
        fontSize: size * 0.55,
        fontWeight: 700,
        lineHeight: 1,
      }}
    >
      {provider.charAt(0).toUpperCase()}
    </span>
  );
}
