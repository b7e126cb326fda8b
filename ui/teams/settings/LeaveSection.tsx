// Leaving a team space, or deleting it for its owner.
import type { Workspace } from "../../core/hub/records.ts";
import { Button } from "../../core/kit/index.ts";
import { deleteSpace, leaveSpace } from "../../core/spaces/actions.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { showToast } from "../../core/toast/store.ts";

export function LeaveSection({ workspace, onGone }: { workspace: Workspace; onGone: () => void }) {
  const me = useAuthStore((s) => (s.user ? Number(s.user.id) : null));
  const ask = useUiStore((s) => s.ask);
  const count = workspace.member_count;
  if (workspace.role === "owner") {
    return (
      <div className="flex flex-col items-start gap-2" data-testid="space-leave">
        <h3 className="text-[13px] font-semibold text-fg">Delete the team</h3>
        <p className="text-[12px] text-fg-2">Deleting the team removes it for everyone.</p>
        <Button
          variant="danger"
          onClick={() =>
            ask({
              title: `Delete ${workspace.name}?`,
              body: `This removes the team for all ${count} member${count === 1 ? "" : "s"} and cancels pending invites. Shared boards go back to their owners, and everyone keeps their own logged time. This can’t be undone.`,
              confirmLabel: "Delete team",
              danger: true,
              onConfirm: async () => {
                if (await deleteSpace(workspace)) {
                  onGone();
                  showToast("info", `“${workspace.name}” was deleted.`);
                }
              },
            })
          }
        >
          Delete team
        </Button>
      </div>
    );
  }
  return (
    <div className="flex flex-col items-start gap-2" data-testid="space-leave">
      <h3 className="text-[13px] font-semibold text-fg">Leave the team</h3>
      <p className="text-[12px] text-fg-2">Leaving stops sharing your timer with this team.</p>
      <Button
        variant="danger"
        onClick={() =>
          ask({
            title: `Leave ${workspace.name}?`,
            body: "You lose access to the team’s shared boards and teammates stop seeing your timer. Boards you shared go back to being yours alone. You’ll need a new invite to come back.",
            confirmLabel: "Leave team",
            danger: true,
            onConfirm: async () => {
              if (me !== null && (await leaveSpace(workspace, me))) {
                onGone();
                showToast("info", `You left “${workspace.name}”.`);
              }
            },
          })
        }
      >
        Leave team
      </Button>
    </div>
  );
}
