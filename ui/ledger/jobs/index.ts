// Jobs: the strip over a job board, making a board a job, card billing and the customer's answer,
// the job summary with completing and invoicing.
export { JobHeader, MakeJobDialog, startJobStep } from "./JobHeader.tsx";
export {
  ApprovalSwitch,
  CardBillingControl,
  CardBillingPicker,
  CardQuoteMark,
  ExtraAnswer,
  QuoteMark,
  billingChipText,
  billingChipTip,
} from "./CardBilling.tsx";
export { BeforeInvoiceDialog, JobSummaryDialog } from "./JobSummaryDialog.tsx";
export {
  agreeThenInvoice,
  completeJob,
  invoiceNow,
  invoiceSteps,
  keepJob,
  makeJob,
  readPrice,
  setCardBilling,
  updateJob,
  type Asker,
  type JobHub,
} from "./flow.ts";
export { jobTexts, summaryTexts, approvalHelp, answerSentence } from "./texts.ts";
