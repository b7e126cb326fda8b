// The billing rules' user-facing words: reasons, approval labels, covered labels and action labels.

export type NotBilledReason = "time_only" | "quote" | "no_customer" | "travel" | "prices_hidden";

export const notBilledTexts: Readonly<Record<NotBilledReason, string>> = {
  time_only: "Time only, not billed",
  quote: "In the quote, not billed by the hour",
  no_customer: "No customer linked, not billed",
  travel: "Travel, counted for the day, not billed",
  prices_hidden: "The space’s owner keeps this board’s prices to themselves. You see the times.",
};

/** The not-billed badge: a short label and its explanation. */
export const notBilledBadgeTexts: Readonly<Record<NotBilledReason, { label: string; title: string }>> = {
  time_only: { label: "Time only", title: "This board is set to track time only. An entry can still be converted to money." },
  quote: { label: "Covered by the quote", title: "The job’s quote covers this: its time counts against the quote, not billed by the hour." },
  no_customer: {
    label: "No customer",
    title: "Not linked to a customer yet, so its time isn’t billed. Link one in Settings → Boards, or convert an entry to money.",
  },
  travel: {
    label: "Travel, not billed",
    title: "Travel on this job counts for your day, not the bill. Turn on “Bill travel by the hour” in the job’s settings to bill it.",
  },
  prices_hidden: { label: "Times only", title: "The space’s owner keeps this board’s prices to themselves. You see the times." },
};

export type ApprovalState = "not_needed_yet" | "not_needed" | "not_agreed" | "agreed" | "no_ok" | "turned_down";

export const approvalLabels: Readonly<Record<ApprovalState, string>> = {
  not_needed_yet: "Not needed yet",
  not_needed: "Not needed",
  not_agreed: "Not agreed",
  agreed: "Agreed",
  no_ok: "No OK needed",
  turned_down: "Turned down",
};

export type CoveredReason = "quote" | "fixed" | "waiting" | "declined" | "travel";

export const coveredTexts: Readonly<Record<CoveredReason, { label: string; explanation: string }>> = {
  quote: { label: "In the quote", explanation: "The job’s quote pays for this time. To bill it, make the card an extra." },
  fixed: { label: "Fixed extra", explanation: "This is a fixed extra: its agreed price pays for the time." },
  waiting: { label: "Waiting for the OK", explanation: "This extra is waiting for the customer’s OK. Its time bills once they agree." },
  declined: { label: "Turned down", explanation: "The customer turned this extra down, so its time isn’t billed." },
  travel: {
    label: "Travel not billed",
    explanation: "This job doesn’t bill its travel. Turn on Bill travel by the hour on the job to bill it.",
  },
};

export const sideActions = {
  toMoney: "Convert to money",
  toTracked: "Don’t bill this",
} as const;

export const blockerTexts = {
  declined: "turned down",
  notStarted: "not started",
  waiting: "waiting for the customer’s OK",
  notDone: "not done yet",
} as const;

export function extrasNotAgreedText(titles: readonly string[]): string {
  if (titles.length === 1) return `1 extra isn’t marked agreed: ${titles[0]}. Mark it agreed, or leave it off this invoice?`;
  return `${titles.length} extras aren’t marked agreed: ${titles.join(", ")}. Mark them agreed, or leave them off this invoice?`;
}
