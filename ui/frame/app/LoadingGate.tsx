// Holds the main layout back until the space, timer, boards and queue are known, or 6 s have passed.
import { motion } from "framer-motion";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { useSpaceSettled, useWorkspaces } from "../../core/spaces/hooks.ts";
import { useActiveSessionQuery, useBoards, useMyQueueQuery, useSprintQuery } from "./queries.ts";
import { gateCapMs, gateLabel, gateOpens, gateShare } from "./gate.ts";

const known = (q: { data: unknown; isError: boolean }) => q.data !== undefined || q.isError;

export function LoadingGate({ children }: { children: ReactNode }) {
  const spaceDone = useSpaceSettled();
  const workspaces = useWorkspaces();
  const session = useActiveSessionQuery();
  const boards = useBoards();
  const queue = useMyQueueQuery();
  useSprintQuery();
  const [capped, setCapped] = useState(false);
  const opened = useRef(false);

  useEffect(() => {
    const timer = setTimeout(() => setCapped(true), gateCapMs);
    return () => clearTimeout(timer);
  }, []);

  // The first step is the spaces read the pick starts from; the pick itself may take longer to settle,
  // and the gate says "Almost there" while every read is in but the space is not.
  const done: [boolean, boolean, boolean, boolean] = [known(workspaces), known(session), known(boards), known(queue)];
  if (!opened.current && gateOpens({ spaceDone, done, capped })) opened.current = true;
  if (opened.current) return <>{children}</>;

  const share = gateShare(done);
  return (
    <div className="flex h-full w-full items-center justify-center bg-bg" data-vantle-drag-region>
      <div role="status" aria-label="Opening Vantle" className="flex flex-col items-center gap-3">
        <div className="h-1 w-[224px] overflow-hidden rounded-full bg-track">
          <motion.div
            className="h-full rounded-full bg-focus"
            initial={{ width: "6%" }}
            animate={{ width: `${share * 100}%` }}
            transition={{ duration: 0.35, ease: "easeOut" }}
          />
        </div>
        <p className="text-[12px] text-fg-3">{gateLabel(done)}</p>
      </div>
    </div>
  );
}
