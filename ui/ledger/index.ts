// Receipts and billing: the money rules, the receipt after a stop, the idle decision and the
// billing settings.
export * from "./model/billing.ts";
export * from "./model/texts.ts";
export { NotBilledBadge } from "./NotBilledBadge.tsx";
export { ledgerDeps, type LedgerDeps, type LedgerHub } from "./deps.ts";
export { ReceiptCard, ReceiptStage, receiptLines, receiptLeaveMs } from "./receipt/ReceiptCard.tsx";
export { SessionReceipt } from "./receipt/SessionReceipt.tsx";
export { RunReceipt } from "./receipt/RunReceipt.tsx";
export { IdleDecision } from "./receipt/IdleDecision.tsx";
export { sessionWillBill } from "./sessionWillBill.ts";
export { refreshJobs } from "../core/cache/reads.ts";
export { BillingSettings } from "./settings/BillingSettings.tsx";
export { BillingLinkEditor, type BillingLinkEditorProps } from "./settings/BillingLinkEditor.tsx";
export { saveSettings } from "./settings/save.ts";
export * from "./model/ledger.ts";
export * from "./model/tracked.ts";
export { entryChanges, entryForm, type CardPick, type EntryForm } from "./model/entry.ts";
export { moveSessions, type MoveInput } from "./move.ts";
export { convertOne, discardEntry, dontBill } from "./actions.ts";
export { rememberConverted, forgetConverted, readConverted, CONVERTED_RECORD } from "./converted.ts";
export { convertInBulk, undoConvert, convertWeek } from "./tracked/bulk.ts";
export { LedgerScreen } from "./screen/LedgerScreen.tsx";
export { EditEntryDialog } from "./entry/EditEntryDialog.tsx";
export * from "./model/jobs.ts";
export { jobLinks, jobSlots, type JobLinks, type JobSlotProps } from "./jobs/links.ts";
export { useLedgerStore } from "./store.ts";
