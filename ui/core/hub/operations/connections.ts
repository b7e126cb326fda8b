// Providers and connections.
import type { BillingClient, Connection, Provider, ProviderSignIn, ProviderSignInStatus } from "../records.ts";
import { data, enc, nothing, type HubCore } from "./shared.ts";

export type NewConnection = { provider: string; name: string; credentials: Record<string, string> };

export function connectionOperations(core: HubCore) {
  const { request } = core;
  return {
    providers: (): Promise<Provider[]> => request("GET", "/providers").then(data<Provider[]>),
    connections: (): Promise<Connection[]> => request("GET", "/connections").then(data<Connection[]>),
    // The provider key and the ticket come from the hub's own answers: encoded like any other id.
    startSignIn: (provider: string): Promise<ProviderSignIn> => request("POST", `/connect/${enc(provider)}`),
    signInStatus: (provider: string, ticket: string): Promise<ProviderSignInStatus> => request("GET", `/connect/${enc(provider)}/${enc(ticket)}`),
    createConnection: (body: NewConnection): Promise<Connection> => request("POST", "/connections", body).then(data<Connection>),
    deleteConnection: (connectionId: string): Promise<void> => request("DELETE", `/connections/${enc(connectionId)}`).then(nothing),
    testConnection: (connectionId: string): Promise<{ ok: boolean; message: string | null }> => request("POST", `/connections/${enc(connectionId)}/test`),
    billingClients: (connectionId: string, search?: string): Promise<BillingClient[]> =>
      request("GET", `/connections/${enc(connectionId)}/clients`, undefined, { search }).then(data<BillingClient[]>),
  };
}
