// Task requests between teammates: the rules, the cache and live events, sending and answering, and
// the banners, ask dialog, queue builder and Requests section.
export * from "./model.ts";
export { requestTexts, kindTexts } from "./texts.ts";
export {
  announceRequest,
  invalidateRequests,
  onPresenceForRequests,
  onRequestEvent,
  putRequest,
  SEEN_KEY,
  useHasRequests,
  useInboxNotices,
  useInboxRequests,
  useRequests,
  useRequestsWaitingCount,
} from "./hooks.ts";
export {
  acceptRequest,
  declineRequest,
  deferRequest,
  editRequestQueue,
  nextInRequest,
  sendRequest,
  sendRequestQueue,
  skipRequestItem,
  withdrawRequest,
} from "./actions.ts";
export { requestDeps } from "./links.ts";
export { RequestBanners } from "./RequestBanners.tsx";
export { RequestDraftDialog } from "./RequestDraftDialog.tsx";
export { RequestsSection } from "./RequestsSection.tsx";
export { addTaskToRequestDraft, emptyDraft, useRequestDraftStore, useRequestMarks, useRequestMarkStore, type QueueBuilderDraft } from "./stores.ts";
export { QueueMark } from "./QueueMark.tsx";
export { droppedMember, MEMBER_DRAG_TYPE, QUEUE_DROP_ID, SharedBoardBar } from "./SharedBoardBar.tsx";
