// The way back in after Reminders or Calendar access was refused, where the system has no privacy
// settings to send the user to: the helper keeps the choice in a file. It says where that file is,
// shows it in the file manager, and asks again: the refusal is forgotten, nothing is granted, and the
// card offers its own "connect" again, which the user presses to be asked anew.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { Button } from "../core/kit/index.ts";
import { showToast } from "../core/toast/store.ts";
import { appleErrorOf, type Access, type AppleStatus } from "./bridge.ts";
import { appleDeps } from "./deps.ts";
import { appleKeys } from "./hooks.ts";
import { accessFileTexts as T } from "./texts.ts";

export function AccessFileWayOut({ kind, file, onGranted }: { kind: "reminders" | "calendar"; file: string; onGranted: () => void }) {
  const qc = useQueryClient();
  const [asking, setAsking] = useState(false);
  const askAgain = async () => {
    setAsking(true);
    try {
      const answer: Access = await appleDeps().requestAccess(kind, { again: true });
      qc.setQueryData<AppleStatus>(appleKeys.status, (s) => (s ? { ...s, [kind]: answer } : s));
      if (answer === "granted") onGranted();
      else if (answer === "denied") showToast("info", T.stillDenied(kind === "reminders" ? "Reminders" : "Calendar"));
    } catch (failure) {
      showToast("error", appleErrorOf(failure).message);
    } finally {
      setAsking(false);
      void qc.invalidateQueries({ queryKey: appleKeys.status });
    }
  };
  const show = () =>
    void appleDeps()
      .showAccessFile(file)
      .catch(() => showToast("error", T.couldNotShow(file)));
  return (
    <div className="flex flex-col gap-2" data-testid="access-file-way-out">
      <p className="text-[12px] text-fg-3">
        {T.keptIn}
        <code className="break-all font-mono text-[11.5px] text-fg-2">{file}</code>
        {T.tail(kind)}
      </p>
      <div className="flex flex-wrap gap-2">
        <Button size="sm" variant="primary" loading={asking} onClick={() => void askAgain()}>
          {T.askAgain}
        </Button>
        <Button size="sm" onClick={show}>
          {T.showFile}
        </Button>
      </div>
    </div>
  );
}
