// The words of a conversation: who sent a message, how old it is, who a reply goes to and who was
// told it was sent. Pure: the clock is passed in.
import type { Thread, ThreadMessage } from "../../../core/hub/records.ts";
import { commentTexts } from "../texts.ts";

export function senderOf(message: Pick<ThreadMessage, "ours" | "author" | "from">): string {
  if (message.ours && message.author) return message.author;
  return message.from?.name || message.from?.address || commentTexts.someone;
}

const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

export function messageAge(at: string | number, now: number): string {
  const time = typeof at === "number" ? at : Date.parse(at);
  if (Number.isNaN(time)) return "";
  const minutes = Math.floor((now - time) / 60_000);
  if (minutes < 1) return commentTexts.justNow;
  if (minutes < 60) return commentTexts.minAgo(minutes);
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return commentTexts.hAgo(hours);
  const days = Math.floor(hours / 24);
  if (days < 7) return commentTexts.daysAgo(days);
  const d = new Date(time);
  return `${d.getDate()} ${months[d.getMonth()]}`;
}

type Reply = NonNullable<Thread["reply"]>;

/** "To Sam <sam@x>, bo@y · from ada@z" and its title "Subject · from ada@z". */
export function replyLine(reply: Reply): { line: string; title: string } {
  const to = reply.to.map((r) => (r.name ? `${r.name} <${r.address}>` : r.address)).join(", ");
  const from = reply.from?.address ? ` · from ${reply.from.address}` : "";
  return { line: `To ${to}${from}`, title: `${reply.subject ?? ""}${from}` };
}

/** Who the "Sent to" toast names: the first recipient's name, else address, else "them". */
export function sentToName(reply: Reply | null): string {
  const first = reply?.to[0];
  return first?.name || first?.address || commentTexts.them;
}

/** The newest message and the older ones in reading order (oldest first). */
export function splitThread(messages: readonly ThreadMessage[]): { newest: ThreadMessage | null; older: ThreadMessage[] } {
  if (messages.length === 0) return { newest: null, older: [] };
  return { newest: messages[0]!, older: messages.slice(1).reverse() };
}
