// A small router: routes are "METHOD /path/:param" patterns; parameters are percent-decoded per
// segment, so ids holding an encoded "/" or ":" arrive whole.
import type { IncomingMessage } from "node:http";
import type { Hub } from "./hub.ts";
import { badRequest, HttpError, jsonBody, type Body, type BodyRule, type ParsedQuery, type Reply } from "./http.ts";

export type Method = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";

/** Who may call a route: anyone, any signed-in user, or a signed-in user with a confirmed e-mail. */
export type Access = "public" | "signed-in" | "verified";

/** What an API token may reach, carried on its caller. */
export type ApiScope = {
  tokenId: number;
  name: string;
  kind: "personal" | "board";
  scopes: string[];
  board: { connection_id: number; board_id: string } | null;
};

/** Who calls: a signed-in device's token, or an API token with its scope (`api`). */
export type Caller = { userId: number; tokenId: number; api?: ApiScope };

export type RouteContext = {
  hub: Hub;
  req: IncomingMessage;
  params: Record<string, string>;
  query: ParsedQuery;
  body: Body;
  /** Present on routes that need a caller. */
  caller: Caller;
};

export type Handler = (ctx: RouteContext) => Reply | Promise<Reply>;

type Route = { method: Method; segments: string[]; handler: Handler; access: Access; body: BodyRule };

export type Match = { route: Route; params: Record<string, string> } | { allowed: Method[] } | null;

export class Router {
  private routes: Route[] = [];

  /**
   * A route; `body` says what it reads of a request's body: by default nothing for a read (GET) and
   * JSON of at most 1 MB for a write (DELETE may carry one too); a route taking a file says so.
   */
  add(method: Method, pattern: string, handler: Handler, access: Access = "verified", body: BodyRule = method === "GET" ? null : jsonBody): this {
    this.routes.push({ method, segments: pattern.split("/").slice(1), handler, access, body });
    return this;
  }

  get = (pattern: string, handler: Handler, access?: Access) => this.add("GET", pattern, handler, access);
  post = (pattern: string, handler: Handler, access?: Access, body?: BodyRule) => this.add("POST", pattern, handler, access, body);
  put = (pattern: string, handler: Handler, access?: Access, body?: BodyRule) => this.add("PUT", pattern, handler, access, body);
  patch = (pattern: string, handler: Handler, access?: Access, body?: BodyRule) => this.add("PATCH", pattern, handler, access, body);
  delete = (pattern: string, handler: Handler, access?: Access, body?: BodyRule) => this.add("DELETE", pattern, handler, access, body);

  /** The route for a method and raw (still encoded) path; {allowed} when only the method is wrong. */
  match(method: string, rawPath: string): Match {
    const parts = rawPath.split("/").slice(1);
    const allowed: Method[] = [];
    for (const route of this.routes) {
      const params = matchSegments(route.segments, parts);
      if (!params) continue;
      if (route.method === method) return { route: route as Route, params };
      allowed.push(route.method);
    }
    return allowed.length > 0 ? { allowed } : null;
  }
}

function matchSegments(pattern: string[], parts: string[]): Record<string, string> | null {
  if (pattern.length !== parts.length) return null;
  const params: Record<string, string> = {};
  for (let i = 0; i < pattern.length; i++) {
    const seg = pattern[i];
    if (seg.startsWith(":")) {
      if (parts[i] === "") return null;
      try {
        params[seg.slice(1)] = decodeURIComponent(parts[i]);
      } catch {
        throw badRequest("That path is not properly encoded.");
      }
    } else if (seg !== parts[i]) {
      return null;
    }
  }
  return params;
}

export { HttpError };
