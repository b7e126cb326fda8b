// `HubClient`: one object per hub URL whose members are every hub operation. The operations live in
// one file per family under operations/; this file only stitches them onto the client.
import { accountOperations } from "./operations/account.ts";
import { boardOperations } from "./operations/boards.ts";
import { connectionOperations } from "./operations/connections.ts";
import { jobOperations } from "./operations/jobs.ts";
import { reportOperations } from "./operations/reports.ts";
import { sessionOperations } from "./operations/sessions.ts";
import { spaceOperations } from "./operations/spaces.ts";
import { taskOperations } from "./operations/tasks.ts";
import { tokenOperations } from "./operations/tokens.ts";
import { createCore, type HubClientOptions, type HubCore } from "./transport.ts";

export const operationFamilies = [
  accountOperations,
  connectionOperations,
  boardOperations,
  taskOperations,
  sessionOperations,
  jobOperations,
  reportOperations,
  spaceOperations,
  tokenOperations,
] as const;

type Operations = ReturnType<(typeof operationFamilies)[number]>;
type UnionToIntersection<U> = (U extends unknown ? (x: U) => void : never) extends (x: infer I) => void ? I : never;
export type HubOperations = UnionToIntersection<Operations>;

// The constructor mixes in each family's operations; this declaration gives the class their types.
// eslint-disable-next-line @typescript-eslint/no-empty-object-type, @typescript-eslint/no-unsafe-declaration-merging
export interface HubClient extends HubOperations {}

// eslint-disable-next-line @typescript-eslint/no-unsafe-declaration-merging
export class HubClient {
  readonly baseUrl: string;
  /** The two cores every operation runs on, for callers that send a request of their own. */
  readonly core: HubCore;

  constructor(options: HubClientOptions) {
    this.baseUrl = options.baseUrl;
    this.core = createCore(options);
    for (const family of operationFamilies) Object.assign(this, family(this.core));
  }
}

export type { HubClientOptions };
