// The one mapping of any failure to the sentence the user sees.
import { isCancelledError } from "@tanstack/react-query";
import { HubError, isHubUnreachable } from "./errors.ts";

export const errorTexts = {
  overtaken: "Another change got in the way. Try again.",
  unreachable: "Can't reach the hub. Check the hub URL and that it's running.",
  fallback: "Something went wrong.",
  unsupported: "This hub doesn’t support that yet.",
} as const;

export function rateLimitText(retryAfter: number | undefined): string {
  const minutes = Math.ceil((retryAfter ?? 60) / 60);
  return `Too many tries. Wait ${minutes === 1 ? "a minute" : `${minutes} minutes`} and try again.`;
}

/** The first message of the first field in a 422 answer, if any. */
function firstFieldMessage(error: HubError): string | undefined {
  const errors = error.body.errors;
  if (!errors || typeof errors !== "object") return undefined;
  const first = Object.values(errors)[0];
  return Array.isArray(first) && typeof first[0] === "string" ? first[0] : undefined;
}

export function errorText(error: unknown): string {
  if (error instanceof HubError) {
    if (error.status === 429) return rateLimitText(error.retryAfter);
    if (error.status === 422) return firstFieldMessage(error) ?? error.message;
    return error.message;
  }
  if (error instanceof Error && error.name === "SessionEventError") return error.message;
  if (isCancelledError(error)) return errorTexts.overtaken;
  // Only failures of the transport count as an unreachable hub: a TypeError thrown by a bug in the
  // page is shown as what it is.
  if (isHubUnreachable(error)) return errorTexts.unreachable;
  if (error instanceof Error) return error.message;
  return errorTexts.fallback;
}

/** `errorText`, but an operation this hub lacks (404 or 405) says so. */
export function featureErrorText(error: unknown): string {
  if (error instanceof HubError && (error.status === 404 || error.status === 405)) return errorTexts.unsupported;
  return errorText(error);
}
