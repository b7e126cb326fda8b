// API tokens, webhooks and connected apps; live updates.
import type { ApiToken, ConnectedApp, RealtimeConfig, Webhook } from "../records.ts";
import { data, enc, nothing, type HubCore } from "./shared.ts";

export type NewApiToken = { name: string; board_id: string; scopes: Array<"time" | "presets"> } | { name: string; kind: "personal"; access: "read" | "write" };

export function tokenOperations(core: HubCore) {
  const { request } = core;
  return {
    apiTokens: (): Promise<ApiToken[]> => request("GET", "/api-tokens").then(data<ApiToken[]>),
    createApiToken: (body: NewApiToken): Promise<{ token: string; [key: string]: unknown }> => request("POST", "/api-tokens", body),
    revokeApiToken: (tokenId: number): Promise<void> => request("DELETE", `/api-tokens/${enc(tokenId)}`).then(nothing),
    addApiWebhook: (tokenId: number, body: { url: string; events: string[] }): Promise<{ secret: string; [key: string]: unknown }> =>
      request("POST", `/api-tokens/${enc(tokenId)}/webhooks`, body),
    removeApiWebhook: (webhookId: number): Promise<void> => request("DELETE", `/api-webhooks/${enc(webhookId)}`).then(nothing),
    enableApiWebhook: (webhookId: number): Promise<Webhook> => request("POST", `/api-webhooks/${enc(webhookId)}/enable`).then(data<Webhook>),
    connectedApps: (): Promise<ConnectedApp[]> => request("GET", "/connected-apps").then(data<ConnectedApp[]>),
    disconnectApp: (appId: string): Promise<void> => request("DELETE", `/connected-apps/${enc(appId)}`).then(nothing),

    realtime: (): Promise<RealtimeConfig | null> => request("GET", "/realtime").then(data<RealtimeConfig | null>),
    broadcastAuth: (socketId: string, channelName: string): Promise<unknown> =>
      request("POST", "/broadcasting/auth", { socket_id: socketId, channel_name: channelName }),
  };
}
