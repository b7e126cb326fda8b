// The dialog host of the settings screen: it gives the board and connection sections their actions
// and holds the dialogs they open (new board, add connection, billing link, timer lengths). It also
// answers other screens' requests to edit a board's billing link (the ledger store's `linkTarget`).
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useBoards } from "../../core/cache/hooks.ts";
import type { Board } from "../../core/hub/records.ts";
import { getHub } from "../../core/hub/session.ts";
import { Dialog } from "../../core/kit/index.ts";
import { useWorkspaces } from "../../core/spaces/hooks.ts";
import { boardKeyOf, canUnshareBoard } from "../../core/spaces/model.ts";
import { openSettingsSection } from "../../core/stores/uiStore.ts";
import { useLedgerStore } from "../../ledger/index.ts";
import { AddConnection } from "./AddConnection.tsx";
import { BoardTimerLengths } from "./BoardTimerLengths.tsx";
import { connectionTexts as C } from "./connectionTexts.ts";
import { SettingsActionsContext, type SettingsActions } from "./dialogs.ts";
import { settingsPieces } from "../../core/settings/registry.tsx";
import { setTimeOnly } from "./timeOnly.ts";

type NewBoardRequest = { start: "blank" | "preset"; connectionId: string | null };

export function SettingsDialogs({ children }: { children: ReactNode }) {
  const qc = useQueryClient();
  const [adding, setAdding] = useState(false);
  const [billingBoard, setBillingBoard] = useState<Board | null>(null);
  const [lengthsBoard, setLengthsBoard] = useState<Board | null>(null);
  const [newBoard, setNewBoard] = useState<NewBoardRequest | null>(null);
  const inFlightRef = useRef<string | null>(null);

  const { data: boards } = useBoards();
  const { data: workspaces } = useWorkspaces();
  const linkTarget = useLedgerStore((s) => s.linkTarget);
  const setLinkTarget = useLedgerStore((s) => s.setLinkTarget);

  useEffect(() => {
    if (linkTarget === null || !boards) return;
    const board = boards.find((b) => boardKeyOf(b) === linkTarget);
    if (board && canUnshareBoard(board, workspaces ?? [])) {
      setBillingBoard(board);
      if (board.provider === "native") openSettingsSection("space.boards");
      else openSettingsSection("connections", String(board.connection_id));
    }
    setLinkTarget(null);
  }, [linkTarget, boards, workspaces, setLinkTarget]);

  const actions = useMemo<SettingsActions>(
    () => ({
      addConnection: () => setAdding(true),
      newBoard: (start, connectionId) => setNewBoard({ start, connectionId }),
      editBillingLink: setBillingBoard,
      editTimerLengths: setLengthsBoard,
      setTimeOnly: (board, on) =>
        void setTimeOnly(qc, getHub(), board, on, {
          get key() {
            return inFlightRef.current;
          },
          set: (key) => {
            inFlightRef.current = key;
          },
        }),
      timeOnlyInFlight: () => inFlightRef.current,
    }),
    [qc],
  );

  return (
    <SettingsActionsContext.Provider value={actions}>
      {children}
      <settingsPieces.Slot
        name="newBoardDialog"
        open={newBoard !== null}
        start={newBoard?.start ?? "blank"}
        connectionId={newBoard?.connectionId ?? null}
        onClose={() => setNewBoard(null)}
      />
      <AddConnection open={adding} close={() => setAdding(false)} />
      {billingBoard && (
        <settingsPieces.Slot
          name="billingLinkEditor"
          board={billingBoard}
          onClose={() => setBillingBoard(null)}
          onAddConnection={() => {
            setBillingBoard(null);
            setAdding(true);
          }}
        />
      )}
      <Dialog
        open={lengthsBoard !== null}
        onClose={() => setLengthsBoard(null)}
        title={C.lengthsTitle}
        description={lengthsBoard ? C.lengthsBody(lengthsBoard.name) : undefined}
        width={440}
      >
        {lengthsBoard && <BoardTimerLengths board={lengthsBoard} close={() => setLengthsBoard(null)} />}
      </Dialog>
    </SettingsActionsContext.Provider>
  );
}
