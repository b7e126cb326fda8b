// Naming the signed-in account and the hub it lives on. No stores, no storage.
import { hostSetting } from "../bridge/index.ts";

/** The part of the sign-in state that names an account. */
export interface AccountState {
  hubUrl: string;
  token: string | null;
  user: { id: number | string } | null;
}

/** The hub URL without trailing "/" characters. */
export function trimHubUrl(url: string): string {
  return url.trim().replace(/\/+$/, "");
}

/** "<hub URL>#<user id>" while a token and a user are held; null otherwise. */
export function accountKey(state: AccountState): string | null {
  if (!state.token || !state.user) return null;
  return `${trimHubUrl(state.hubUrl)}#${state.user.id}`;
}

/** The per-account record name of a persisted record. */
export function accountRecordName(name: string, account: string): string {
  return `${name}@${account}`;
}

const SCHEME = /^https?:\/\//i;

/** True for a host that names this machine: "localhost", 127.x.x.x or ::1. */
export function isLoopbackHost(host: string): boolean {
  const h = host.toLowerCase();
  if (h === "localhost" || h.endsWith(".localhost")) return true;
  if (h === "[::1]" || h === "::1") return true;
  return /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(h);
}

/** The host name of an address typed without a scheme ("host:port/path" → "host"). */
function typedHost(text: string): string {
  const authority = text.split(/[/?#]/, 1)[0] ?? "";
  const withoutUser = authority.slice(authority.lastIndexOf("@") + 1);
  if (withoutUser.startsWith("[")) {
    const end = withoutUser.indexOf("]");
    return end === -1 ? withoutUser : withoutUser.slice(0, end + 1);
  }
  return withoutUser.replace(/:\d*$/, "");
}

/**
 * What the user typed as a hub address, made into the stored hub URL: trimmed, without trailing "/"
 * or "/api". An address typed without a scheme gets "https://", except on this machine (the stand-in
 * hub), which gets "http://"; a scheme the user typed is kept as typed.
 */
export function normalizeHubUrl(text: string): string {
  let url = text.trim().replace(/\/+$/, "");
  if (url.endsWith("/api")) url = url.slice(0, -4).replace(/\/+$/, "");
  if (url === "") return "";
  if (SCHEME.test(url)) return url;
  return `${isLoopbackHost(typedHost(url)) ? "http" : "https"}://${url}`;
}

/**
 * The hub a fresh sign-in offers: the one the host was started with (VANTLE_HUB_URL, as `make run`
 * hands over its own stand-in hub), else the one the build carries, else a plain-HTTP hub on this
 * machine.
 */
export function builtInHubUrl(): string {
  const fromHost = trimHubUrl(hostSetting("hubUrl") ?? "");
  if (fromHost !== "") return fromHost;
  const fromBuild = (import.meta.env?.VITE_HUB_URL as string | undefined) ?? "";
  const trimmed = trimHubUrl(fromBuild);
  return trimmed !== "" ? trimmed : "http://127.0.0.1:8000";
}
