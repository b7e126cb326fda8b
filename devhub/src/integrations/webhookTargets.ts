// Where a webhook may be sent: to addresses on the internet only, that is addresses the IANA
// special-purpose registries (IPv4 and IPv6) mark globally reachable. Loopback, link-local (the cloud
// metadata address 169.254.169.254 among them), private, carrier-grade NAT, unique-local, unspecified,
// multicast, documentation, benchmarking and reserved addresses are refused, and so are IPv4-mapped
// addresses, local-use NAT64 and Teredo; NAT64's well-known prefix and 6to4 are judged by the IPv4
// address they carry. That holds whether the address is written out or reached through a name. A name
// is checked when the webhook is made and again on every delivery, against the address the delivery
// then connects to, so a name that later points inside reaches nothing. A hub in test mode keeps
// loopback receivers.
import { lookup as systemLookup } from "node:dns/promises";
import type { LookupAddress } from "node:dns";
import { isIP } from "node:net";
import type { Hub } from "../core/hub.ts";
import { echoed } from "../core/http.ts";

/** Why an address is not on the internet; "special" for the registries' other ranges that are not globally reachable. */
export type InwardKind = "loopback" | "link-local" | "private" | "unique-local" | "unspecified" | "multicast" | "special";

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
  unknownName: (host: string) => `No address was found for ${echoed(host)}. Check the address and try again.`,
  refusedAtDelivery: "The receiver’s address is the hub’s own machine or a private network, so nothing was sent.",
};

/** Whether the first `bits` of an address's bytes are those of `prefix`. */
function within(bytes: number[], prefix: number[], bits: number): boolean {
  for (let i = 0; i < bits; i += 8) {
    const take = Math.min(8, bits - i);
    const mask = (0xff << (8 - take)) & 0xff;
    if ((bytes[i / 8]! & mask) !== (prefix[i / 8]! & mask)) return false;
  }
  return true;
}

type Range = { prefix: number[]; bits: number; kind: InwardKind };
const range = (prefix: number[], bits: number, kind: InwardKind): Range => ({ prefix, bits, kind });

/** The IPv4 ranges that are not globally reachable (RFC 6890 and the special-purpose registry), and multicast. */
const ipv4Inward: Range[] = [
  range([0], 8, "unspecified"),
  range([10], 8, "private"),
  // The provider's side of carrier-grade NAT: not on the internet either.
  range([100, 64], 10, "private"),
  range([127], 8, "loopback"),
  range([169, 254], 16, "link-local"),
  range([172, 16], 12, "private"),
  range([192, 0, 0], 24, "special"),
  range([192, 0, 2], 24, "special"),
  range([192, 88, 99], 24, "special"),
  range([192, 168], 16, "private"),
  range([198, 18], 15, "special"),
  range([198, 51, 100], 24, "special"),
  range([203, 0, 113], 24, "special"),
  range([224], 4, "multicast"),
  // Reserved for future use, the limited broadcast address 255.255.255.255 among them.
  range([240], 4, "special"),
];
/** Inside 192.0.0.0/24, the two anycast addresses the registry marks globally reachable. */
const ipv4Global: Range[] = [range([192, 0, 0, 9], 32, "special"), range([192, 0, 0, 10], 32, "special")];

function ipv4Kind(b: number[]): InwardKind | null {
  if (ipv4Global.some((r) => within(b, r.prefix, r.bits))) return null;
  return ipv4Inward.find((r) => within(b, r.prefix, r.bits))?.kind ?? null;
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

/** The IPv6 ranges inside global unicast (2000::/3) that are not globally reachable, Teredo among them. */
const ipv6Inward: Range[] = [
  // IETF protocol assignments (2001::/23): Teredo (2001::/32), benchmarking, the retired ORCHID.
  range([0x20, 0x01, 0x00], 23, "special"),
  range([0x20, 0x01, 0x0d, 0xb8], 32, "special"),
  range([0x3f, 0xff], 20, "special"),
];
/** Inside 2001::/23, what the registry marks globally reachable: anycast services, AMT, AS112, ORCHIDv2 and DRIP. */
const ipv6Global: Range[] = [
  range([0x20, 0x01, 0x00, 0x01, ...Array(11).fill(0), 0x01], 128, "special"),
  range([0x20, 0x01, 0x00, 0x01, ...Array(11).fill(0), 0x02], 128, "special"),
  range([0x20, 0x01, 0x00, 0x01, ...Array(11).fill(0), 0x03], 128, "special"),
  range([0x20, 0x01, 0x00, 0x03], 32, "special"),
  range([0x20, 0x01, 0x00, 0x04, 0x01, 0x12], 48, "special"),
  range([0x20, 0x01, 0x00, 0x20], 28, "special"),
  range([0x20, 0x01, 0x00, 0x30], 28, "special"),
];

function ipv6Kind(b: number[]): InwardKind | null {
  const zeroTo = (n: number) => b.slice(0, n).every((x) => x === 0);
  if (zeroTo(16)) return "unspecified";
  if (zeroTo(15) && b[15] === 1) return "loopback";
  // IPv4 mapped (::ffff:a.b.c.d) and compatible (::a.b.c.d) addresses are never sent to: the IPv4 inside
  // says which kind of address it is meant as.
  if (zeroTo(10) && b[10] === 0xff && b[11] === 0xff) return ipv4Kind(b.slice(12)) ?? "special";
  if (zeroTo(12)) return ipv4Kind(b.slice(12)) ?? "special";
  // NAT64's well-known prefix (64:ff9b::/96) reaches the IPv4 address it carries; its local-use prefix
  // (64:ff9b:1::/48) stays inside the network that set it up.
  if (within(b, [0x00, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0], 96)) return ipv4Kind(b.slice(12));
  if (b[0] === 0xfe && (b[1]! & 0xc0) === 0x80) return "link-local";
  // Site-local, long retired, was a private range.
  if (b[0] === 0xfe && (b[1]! & 0xc0) === 0xc0) return "private";
  if ((b[0]! & 0xfe) === 0xfc) return "unique-local";
  if (b[0] === 0xff) return "multicast";
  // Only global unicast (2000::/3) is on the internet: the rest is reserved, discard-only or local use.
  if ((b[0]! & 0xe0) !== 0x20) return "special";
  // 6to4 (2002:a.b.c.d::/48) carries its IPv4 address in its second and third groups.
  if (b[0] === 0x20 && b[1] === 0x02) return ipv4Kind(b.slice(2, 6));
  if (ipv6Global.some((r) => within(b, r.prefix, r.bits))) return null;
  return ipv6Inward.find((r) => within(b, r.prefix, r.bits))?.kind ?? null;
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
