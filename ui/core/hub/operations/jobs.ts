// Bundles, presets and jobs.
import type { Bundle, BundleStep, CardBilling, Job, JobInvoiceAnswer, Preset, PresetFields, PresetHistory } from "../records.ts";
import { boardPath, data, enc, nothing, type HubCore } from "./shared.ts";

export type BundleBody = { name: string; description: string | null; steps: BundleStep[]; workspace_id: number | null };
/** A new preset: its fields and the space it belongs to (null: the user's own). */
export type PresetBody = PresetFields & { workspace_id: number | null };

export function jobOperations(core: HubCore) {
  const { request } = core;
  const B = boardPath;
  return {
    bundles: (): Promise<Bundle[]> => request("GET", "/bundles").then(data<Bundle[]>),
    createBundle: (body: BundleBody): Promise<Bundle> => request("POST", "/bundles", body).then(data<Bundle>),
    updateBundle: (bundleId: number, body: Partial<BundleBody>): Promise<Bundle> => request("PATCH", `/bundles/${bundleId}`, body).then(data<Bundle>),
    deleteBundle: (bundleId: number): Promise<void> => request("DELETE", `/bundles/${bundleId}`).then(nothing),
    presets: (): Promise<Preset[]> => request("GET", "/presets").then(data<Preset[]>),
    createPreset: (body: PresetBody): Promise<Preset> => request("POST", "/presets", body).then(data<Preset>),
    updatePreset: (presetId: number, body: Partial<PresetFields>): Promise<Preset> => request("PATCH", `/presets/${presetId}`, body).then(data<Preset>),
    deletePreset: (presetId: number): Promise<void> => request("DELETE", `/presets/${presetId}`).then(nothing),
    presetFromBoard: (connectionId: string, boardId: string, name: string, workspaceId: number | null): Promise<Preset> => {
      const body: Record<string, unknown> = { connection_id: connectionId, board_id: boardId, name };
      if (workspaceId !== null && workspaceId !== undefined) body.workspace_id = workspaceId;
      return request("POST", "/presets/from-board", body).then(data<Preset>);
    },
    presetHistory: (presetId: number): Promise<PresetHistory> => request("GET", `/presets/${presetId}/history`).then(data<PresetHistory>),
    createJob: (
      presetId: number,
      body: { name: string; quote: number | null; workspace_id: number | null; areas?: unknown; extras_need_ok?: boolean },
    ): Promise<unknown> => request("POST", `/presets/${presetId}/jobs`, body).then(data<unknown>),
    makeJob: (connectionId: string, boardId: string, body: { quote: number | null; extras_need_ok: boolean }): Promise<unknown> =>
      request("POST", `${B(connectionId, boardId)}/job`, body).then(data<unknown>),
    job: (connectionId: string, boardId: string): Promise<Job> => request("GET", `${B(connectionId, boardId)}/job`).then(data<Job>),
    updateJob: (connectionId: string, boardId: string, body: Record<string, unknown>): Promise<Job> =>
      request("PATCH", `${B(connectionId, boardId)}/job`, body).then(data<Job>),
    invoiceJob: (connectionId: string, boardId: string): Promise<JobInvoiceAnswer> => request("POST", `${B(connectionId, boardId)}/job/invoice`),
    setCardBilling: (
      connectionId: string,
      boardId: string,
      taskId: string,
      body: { approved: true } | { declined: boolean } | Partial<CardBilling>,
    ): Promise<Job> => request("PATCH", `${B(connectionId, boardId)}/job/tasks/${enc(taskId)}`, body).then(data<Job>),
  };
}
