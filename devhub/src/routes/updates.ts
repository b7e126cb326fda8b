// The desktop update feed: this hub never has an update to offer.
import { noContent } from "../http.ts";
import type { Router } from "../router.ts";

export function updateRoutes(router: Router): void {
  router.get("/api/releases/desktop/:target/:arch/:current_version", () => noContent(), "public");
}
