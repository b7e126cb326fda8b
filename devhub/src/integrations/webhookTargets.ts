// Where a webhook may be sent: to addresses on the internet only. Loopback, link-local (the cloud
// metadata address 169.254.169.254 among them), private, unique-local and unspecified addresses are
// refused, whether the address is written out or reached through a name. A name is checked when the
// webhook is made and again on every delivery, against the address the delivery then connects to, so
// a name that later points inside reaches nothing. A hub in test mode keeps loopback receivers.
import { lookup as systemLookup } from "node:dns/promises";
import type { LookupAddress } from "node:dns";
import { isIP } from "node:net";
import type { Hub } from "../core/hub.ts";

export type InwardKind = "loopback" | "link-local" | "private" | "unique-local" | "unspecified";

/** What a name resolves to; the system's resolver unless a test set another. */
export type NameResolver = (host: string) => Promise<string[]>;

const systemResolver: NameResolver = async (host) => (await systemLookup(host, { all: true, verbatim: true })).map((a) => a.address);
const resolvers = new WeakMap<Hub, NameResolver>();
export const nameResolver = (hub: Hub): NameResolver => resolvers.get(hub) ?? systemResolver;
/** Tests answer names from a table of their own; null goes back to the system's resolver. */
export function setNameResolver(hub: Hub, resolver: NameResolver | null): void {
  if (resolver) resolvers.set(hub, resolver);
  else resolvers.delete(hub);
}

export const targetTexts = {
  inward: "Give an address on the internet: webhooks can’t go to the hub’s own machine or a private network.",
  unknownName: (host: string) => `No address was found for ${host}. Check the address and try again.`,
  refusedAtDelivery: "The receiver’s address is the hub’s own machine or a private network, so nothing was sent.",
};

function ipv4Kind(b: number[]): InwardKind | null {
  const [a, c] = [b[0]!, b[1]!];
  if (a === 0) return "unspecified";
  if (a === 127) return "loopback";
  if (a === 169 && c === 254) return "link-local";
  if (a === 10 || (a === 172 && c >= 16 && c <= 31) || (a === 192 && c === 168)) return "private";
  // The provider's side of carrier-grade NAT: not on the internet either.
  if (a === 100 && c >= 64 && c <= 127) return "private";
  return null;
}

function ipv4Bytes(text: string): number[] | null {
  const parts = text.split(".");
  if (parts.length !== 4 || parts.some((p) => !/^\d{1,3}$/.test(p) || Number(p) > 255)) return null;
  return parts.map(Number);
}

/** The 16 bytes of an IPv6 address (a zone after "%" is dropped), or null when it is not one. */
export function ipv6Bytes(text: string): number[] | null {
  let rest = text.split("%")[0]!.toLowerCase();
  let tail: number[] = [];
  const dotted = /(?:^|:)(\d{1,3}(?:\.\d{1,3}){3})$/.exec(rest);
  if (dotted) {
    const v4 = ipv4Bytes(dotted[1]!);
    if (!v4) return null;
    tail = v4;
    rest = rest.slice(0, rest.length - dotted[1]!.length);
    if (rest.endsWith(":") && !rest.endsWith("::")) rest = rest.slice(0, -1);
  }
  const halves = rest.split("::");
  if (halves.length > 2) return null;
  const groups = (half: string) => (half === "" ? [] : half.split(":"));
  const head = groups(halves[0]!);
  const back = halves.length === 2 ? groups(halves[1]!) : [];
  if ([...head, ...back].some((g) => !/^[0-9a-f]{1,4}$/.test(g))) return null;
  const wanted = 8 - tail.length / 2;
  const missing = wanted - head.length - back.length;
  if (halves.length === 2 ? missing < 1 : missing !== 0) return null;
  const words = [...head, ...Array<string>(missing).fill("0"), ...back].map((g) => parseInt(g, 16));
  return [...words.flatMap((w) => [w >> 8, w & 0xff]), ...tail];
}

function ipv6Kind(b: number[]): InwardKind | null {
  const zeroTo = (n: number) => b.slice(0, n).every((x) => x === 0);
  if (zeroTo(16)) return "unspecified";
  if (zeroTo(15) && b[15] === 1) return "loopback";
  // IPv4 mapped (::ffff:a.b.c.d) or compatible (::a.b.c.d), and NAT64 (64:ff9b::a.b.c.d): the IPv4 address inside decides.
  if (zeroTo(10) && b[10] === 0xff && b[11] === 0xff) return ipv4Kind(b.slice(12));
  if (zeroTo(12)) return ipv4Kind(b.slice(12));
  if (b[0] === 0x00 && b[1] === 0x64 && b[2] === 0xff && b[3] === 0x9b && b.slice(4, 12).every((x) => x === 0)) return ipv4Kind(b.slice(12));
  // 6to4 (2002:a.b.c.d::/48) carries its IPv4 address in its second and third groups.
  if (b[0] === 0x20 && b[1] === 0x02) return ipv4Kind(b.slice(2, 6));
  if (b[0] === 0xfe && (b[1]! & 0xc0) === 0x80) return "link-local";
  // Site-local, long retired, was a private range.
  if (b[0] === 0xfe && (b[1]! & 0xc0) === 0xc0) return "private";
  if ((b[0]! & 0xfe) === 0xfc) return "unique-local";
  return null;
}

/** Which inward range an IP address lies in, or null for an address on the internet (or not an address). */
export function inwardKind(address: string): InwardKind | null {
  const family = isIP(address.split("%")[0]!);
  if (family === 4) return ipv4Kind(ipv4Bytes(address)!);
  if (family === 6) {
    const bytes = ipv6Bytes(address);
    return bytes ? ipv6Kind(bytes) : null;
  }
  return null;
}

/** Whether a webhook may be delivered to this address: never inward, except loopback on a test hub. */
export const mayDeliverTo = (address: string, loopbackAllowed: boolean): boolean => {
  const kind = inwardKind(address);
  return kind === null || (kind === "loopback" && loopbackAllowed);
};

/** A URL's host without the brackets of an IPv6 literal. */
export const hostOf = (url: URL): string => url.hostname.replace(/^\[(.*)\]$/, "$1");

/**
 * Why a webhook may not go to this address (a text for the user), or null when it may. A written-out
 * address is judged as it stands; a name by every address it resolves to.
 */
export async function targetProblem(url: URL, resolve: NameResolver, loopbackAllowed: boolean): Promise<string | null> {
  const host = hostOf(url);
  if (isIP(host)) return mayDeliverTo(host, loopbackAllowed) ? null : targetTexts.inward;
  let addresses: string[];
  try {
    addresses = await resolve(host);
  } catch {
    addresses = [];
  }
  if (addresses.length === 0) return targetTexts.unknownName(host);
  return addresses.every((a) => mayDeliverTo(a, loopbackAllowed)) ? null : targetTexts.inward;
}

/** Raised by a delivery's lookup when a name points inward: nothing is connected to. */
export class InwardTarget extends Error {
  constructor() {
    super(targetTexts.refusedAtDelivery);
    this.name = "InwardTarget";
  }
}

type LookupCallback = (error: NodeJS.ErrnoException | null, address: string | LookupAddress[], family?: number) => void;

/**
 * A `lookup` for an outgoing request that resolves the name itself and refuses when any address it
 * gives is inward, so the connection goes only to an address that was checked just now.
 */
export function guardedLookup(resolve: NameResolver, loopbackAllowed: boolean) {
  return (host: string, options: { all?: boolean; family?: number | string }, callback: LookupCallback): void => {
    resolve(host).then(
      (found) => {
        if (found.length === 0) return callback(Object.assign(new Error(`No address for ${host}.`), { code: "ENOTFOUND" }), []);
        if (!found.every((a) => mayDeliverTo(a, loopbackAllowed))) return callback(new InwardTarget(), []);
        const wanted = options.family === 4 || options.family === "IPv4" ? 4 : options.family === 6 || options.family === "IPv6" ? 6 : 0;
        const usable = found.map((address) => ({ address, family: isIP(address) })).filter((a) => wanted === 0 || a.family === wanted);
        if (usable.length === 0) return callback(Object.assign(new Error(`No address for ${host}.`), { code: "ENOTFOUND" }), []);
        if (options.all) callback(null, usable);
        else callback(null, usable[0]!.address, usable[0]!.family);
      },
      (error: NodeJS.ErrnoException) => callback(error, []),
    );
  };
}
