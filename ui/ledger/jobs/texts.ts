// The jobs' own words: the strip, making a job, card billing, the customer's answer and the summary.
import type { ApprovalState } from "../model/texts.ts";

export const jobTexts = {
  complete: "Complete",
  startNext: (title: string) => `Start next step: ${title}`,
  jobSummary: "Job summary",
  steps: (done: number, counted: number) => `${done} of ${counted} steps`,
  allotted: (time: string) => ` of ${time} allotted`,
  quote: (money: string) => `Quote ${money}`,
  worksOutAt: (rate: string) => ` · works out at ${rate}`,
  soFar: " so far",
  extras: "Extras ",
  onTheJob: (n: number) => (n === 1 ? "1 on the job" : `${n} on the job`),
  awaitingOk: (n: number) => ` · ${n} awaiting OK`,
  billedThrough: (provider: string) => ` · billed through ${provider}`,
  changeClient: "Change who this job bills to (Settings → Boards)",
  ownerSetsClient: "The job’s owner sets who it bills to",
  linkCustomer: " No customer: link one",
  linkCustomerTip: "Nobody is billed for this job yet. Link it to a client in Settings → Boards.",
  noCustomer: " No customer linked yet",
  noCustomerTip: "The job’s owner links it to a client in Settings → Boards",
  presetTip: "The preset this job was made from: see the job’s settings",
  people: (n: number) => `${n} people`,
  peopleTip: "Who’s on the steps not done yet: change it from the job summary",

  makeTitle: "Make this a job",
  makeBody: (board: string) => `“${board}” gets a price and a job summary. Its cards are the job’s steps; any of them can be an extra.`,
  quoteLabel: "Quote (optional)",
  noQuote: "No quote",
  extrasNeedOk: "Extras need the customer’s OK before they’re billed",
  makeIt: "Make it a job",
  cancel: "Cancel",
  priceOrNone: "A price, or empty for none.",

  notPriced: "Not priced yet",
  hourly: "Hourly",
  fixed: "Fixed",
  inQuote: "In quote",
  invoiced: " · Invoiced",
  needsOkMark: "Needs the customer’s OK",
  unpricedReadOnlyTip: "Added during the job: the job’s owner prices it (in the quote, or an extra)",
  unpricedTip: "Added during the job and not priced yet: click to put it in the quote or make it an extra",
  readOnlyTip: "Only the job’s owner can change how this card is billed",
  invoicedTip: "Already on an invoice: change it there",
  willNeedOk: " Once worked on, it needs the customer’s OK.",
  clickToChange: " Click to change how it’s billed.",
  quotedTip: "How this card is billed on the quoted job",
  rateField: (currency: string) => `Board rate (${currency}/h)`,
  amountField: (currency: string) => `Agreed price (${currency})`,
  priceOrEmpty: "A price, or empty.",
  lineUnpricedQuote: "Added during the job. In quote: the quote covers it, its time is tracked, not billed. Or bill it as an extra.",
  lineQuote: "The quote covers it: its time is tracked, not billed.",
  lineHourly: "Billed by the hour on top of the quote.",
  lineFixed: "An agreed price on top, invoiced with the job. Its time is tracked.",
  noOkNeeded: "No OK needed: it bills as it’s worked.",
  finishedWithout: "The job finished without it.",
  nobodyYet: "Nobody has worked on it yet.",
  askCustomer: "Ask the customer",
  askCustomerTip: "Make this extra wait for the customer’s OK before it bills",
  turnedDown: "Turned down",
  turnedDownTip: "The customer said no: it won’t bill, and the job goes on without it",
  needsOkSwitch: "Needs the customer’s OK",
  customersAnswer: "Customer’s answer",
  save: "Save",
  hourlyExtra: "Hourly extra",
  fixedExtra: "Fixed extra",

  notAsked: "Not asked",
  notAskedTip: "No answer from the customer yet",
  agreed: "Agreed",
  agreedTip: "The customer agreed to it",
  turnedDownAnswerTip: "The customer turned it down: it won’t bill",
  clearTip: "Tap again to clear the answer",
} as const;

export function approvalHelp(state: ApprovalState, fixed: boolean): string {
  switch (state) {
    case "not_needed_yet":
      return "Nobody has worked on it yet: the job goes on without it unless it’s needed";
    case "not_needed":
      return "The job finished without it";
    case "not_agreed":
      return fixed ? "It needs the customer’s OK: not owed until they agree" : "It needs the customer’s OK: its time isn’t billed until they agree";
    case "agreed":
      return "The customer agreed to it";
    case "no_ok":
      return "Needs no OK: it bills as it’s worked. Ask the customer turns an OK on";
    case "turned_down":
      return "The customer turned it down: it won’t bill, and the job goes on without it";
  }
}

/** The sentence under the customer's answer of an extra. */
export function answerSentence(state: ApprovalState, fixed: boolean, done: boolean): string {
  switch (state) {
    case "turned_down":
      return "Turned down: it won’t bill, and the job goes on without it.";
    case "agreed":
      return fixed && !done ? "Agreed: owed once it’s done." : "Agreed.";
    case "no_ok":
      return "No OK needed: it bills as it’s worked.";
    case "not_agreed":
      return fixed ? "Not agreed yet: not owed until the customer says yes." : "Not agreed yet: its time isn’t billed until the customer says yes.";
    case "not_needed_yet":
      return "Not needed yet: nobody has worked on it. The job goes on without it unless it’s needed.";
    case "not_needed":
      return "Not needed: the job finished without it.";
  }
}

export const summaryTexts = {
  title: "Job summary",
  from: (preset: string) => `From “${preset}”`,
  completed: (date: string) => ` · completed ${date}`,
  couldNotLoad: "Couldn’t load this job",
  retry: "Retry",
  summaryTab: "Summary",
  summaryTabTip: "How the job is going, and finishing it",
  settingsTab: "Settings",
  settingsTabTip: "The quote, how steps and extras work, and travel",
  stepsDone: "Steps done",
  of: (done: number, counted: number) => `${done} of ${counted}`,
  time: "Time",
  ofAllotted: (time: string) => `of ${time} allotted`,
  valueOfTime: "Value of the time",
  extrasOnTop: "Extras on top",
  extrasCount: (n: number) => (n === 1 ? "1 extra" : `${n} extras`),
  awaiting: (n: number) => `${n} awaiting OK`,
  worksOutAt: "Works out at",
  addQuote: "add a quote to see it",
  onceLogged: "once time is logged",
  onQuote: (quote: string) => `on a ${quote} quote`,
  soFar: ", so far",
  clock: (worked: string, elapsed: string) => `${worked} of work took ${elapsed} on the clock`,
  paused: (x: string) => `paused ${x}`,
  breaks: (x: string) => `breaks ${x}`,
  noInterruptions: "no interruptions",
  noSteps: "No steps on this job yet. Add tasks to its board.",
  extrasSection: "Extras",
  extrasSectionTip: "Steps added during the job, not in the preset",
  stateDone: "Done",
  stateRunning: "Running now",
  stateOpen: "Not done yet",
  unplanned: "unplanned",
  unplannedTip: "Added during the job: not in the preset, so never quoted",
  usually: (t: string) => ` · usually ${t}`,
  usuallyTip: "What this step usually takes on earlier jobs from the preset",
  overBy: (t: string) => `+${t} over`,
  underBy: (t: string) => `${t} under`,
  onTime: "on time",
  travel: (worked: string, travel: string) => `${worked} on the tools, ${travel} travelling`,
  travelBilled: ", billed by the hour.",
  travelNotBilled: ", not billed.",
  overAcross: (t: string) => `${t} over across the steps that ran past their allotted time.`,
  neverQuoted: (t: string) => `${t} went on work that was never quoted.`,
  quoteHeading: "Quote",
  pricesHidden: "The space’s owner keeps job prices to themselves. You see the times.",
  noQuoteHourly: "No quote: the job bills by the hour.",
  fixedPrice: (money: string, mine: boolean) => `${money} fixed price${mine ? "" : ", set by the job’s owner"}.`,
  addOne: "Add one",
  edit: "Edit",
  invoiceHeading: "Invoice",
  quoteInvoiced: (money: string, date: string) => `Quote of ${money} invoiced ${date}. `,
  toInvoice: (text: string) => `To invoice: ${text}.`,
  nothingElse: "Nothing else to invoice.",
  notOnInvoice: "Not on this invoice: ",
  invoiceAmount: (money: string) => `Invoice ${money}`,
  invoiceEllipsis: "Invoice…",
  ledger: "Ledger",
  ledgerTip: "The job’s time, block by block",
  reopen: "Reopen job",
  markComplete: "Mark job complete",
  done: "Done",
  quoteHint: (mine: boolean) =>
    mine
      ? "The fixed price for this job. Divided by the hours worked, it shows what the job pays per hour."
      : "Set by the job’s owner. Divided by the hours worked, it shows what the job pays per hour.",
  quoteError: "A price, or empty for no quote.",
  ownerOnly: "Only the job’s owner can change this",
  chained: "Chained steps",
  chainedHint: "Ending a step offers “End and start next”, so the whole job is one tap per step.",
  extrasOk: "Extras need the customer’s OK",
  extrasOkHint: "Extras stay off the bill until you approve each one, or mark it turned down. Each extra can say otherwise from its row in the summary.",
  billTravel: "Bill travel by the hour",
  billTravelHint:
    "Off, travel on this job counts for your day and never for the bill. On, it bills at the board’s rate. Start travel with “Travel there first” when you pick a card.",
  madeFrom: "Made from",
  madeFromPreset: (name: string, deleted: boolean) =>
    `The “${name}” preset${deleted ? ", since deleted" : ""}. Changing the preset changes jobs made after, not this one.`,
  notFromPreset: "A board made into a job, not from a preset.",
  managePresets: "Manage presets",
  backToSummary: "Back to the summary",

  invoiceTooTitle: "Invoice the job too?",
  invoiceTooBody: (text: string) => `${text}. It goes on the client’s invoice through the board’s billing link.`,
  completeAndInvoice: (money: string) => `Complete and invoice ${money}`,
  justComplete: "Just complete it",
  unpricedTitle: (n: number) => (n === 1 ? "1 card added during the job isn’t priced" : `${n} cards added during the job aren’t priced`),
  unpricedBody: (titles: string[]) =>
    `${titles.map((t) => `“${t}”`).join(", ")}. ${
      titles.length === 1
        ? "Price it first (hourly or fixed, from its row), or keep it in the quote and invoice now."
        : "Price them first (hourly or fixed, from each row), or keep them in the quote and invoice now."
    }`,
  keepInQuote: (n: number) => (n === 1 ? "Keep it in the quote and invoice" : "Keep them in the quote and invoice"),
  priceFirst: "Price them first",
  onInvoice: "The job is on the invoice.",
  someFailed: "Some of the job could not be invoiced.",

  beforeTitle: "Before you invoice",
  allAgreedNow: "Every extra here is marked agreed now, so they go on this invoice.",
  markAgreed: "Mark agreed",
  markAgreedTip: "The customer has agreed to this extra: record it, so it goes on this invoice",
  leftOff: (n: number) =>
    n === 1
      ? "Left off, it isn’t invoiced and stays owed: once the customer agrees, it goes on the next invoice."
      : "Left off, they aren’t invoiced and stay owed: once the customer agrees, they go on the next invoice.",
  leaveOff: (n: number) => (n === 1 ? "Leave it off and invoice" : "Leave them off and invoice"),
  nothingElseTip: "Nothing else on this job to invoice yet",
  markAndInvoice: (n: number) => (n === 1 ? "Mark agreed and invoice" : "Mark all agreed and invoice"),
  invoice: "Invoice",
} as const;
