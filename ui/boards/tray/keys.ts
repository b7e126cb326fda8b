// What the tray's keys give way to: typing in a field, and a dialog or menu above the tray.
export const modalOpen = () => !!document.querySelector('[role="dialog"][aria-modal="true"],[role="alertdialog"],[role="menu"],[role="listbox"]');
export const isTyping = (t: EventTarget | null) => {
  const el = t as HTMLElement | null;
  return !!el && (el.tagName === "INPUT" || el.tagName === "TEXTAREA" || el.tagName === "SELECT" || el.isContentEditable);
};
