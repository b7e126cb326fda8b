// Copying a text (an invite code or message): the clipboard, else the old way by hand, saying when
// neither worked; and the button that copies and says so for a moment.
import { useEffect, useState } from "react";
import { Button } from "../../core/kit/index.ts";
import { showToast } from "../../core/toast/store.ts";
import { copyChain } from "../people/rules.ts";

function copyByHand(text: string): boolean {
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.position = "fixed";
  area.style.opacity = "0";
  document.body.appendChild(area);
  area.select();
  try {
    return document.execCommand("copy");
  } finally {
    area.remove();
  }
}

export async function copyText(text: string): Promise<boolean> {
  const ok = await copyChain(text, {
    clipboard: (t) => (navigator.clipboard ? navigator.clipboard.writeText(t) : Promise.reject(new Error("no clipboard"))),
    fallback: copyByHand,
  });
  if (!ok) showToast("error", "Couldn’t copy. Select the text and copy it by hand.");
  return ok;
}

export function CopyButton({ text, label }: { text: string; label: string }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 1600);
    return () => clearTimeout(timer);
  }, [copied]);
  return (
    <Button size="sm" onClick={() => void copyText(text).then((ok) => ok && setCopied(true))}>
      {copied ? "Copied" : label}
    </Button>
  );
}
