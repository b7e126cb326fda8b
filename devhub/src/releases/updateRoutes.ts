// The desktop update feed: the newest published release for the caller's system and processor, and
// its archive, streamed with its length. The app itself decides whether the release is newer.
import { badRequest, json, noContent, notFound } from "../core/http.ts";
import { newestRelease, publishRelease, releaseById } from "./releases.ts";
import type { Router } from "../core/router.ts";
import { fields } from "../core/input.ts";

export function updateRoutes(router: Router): void {
  router.get(
    "/api/releases/desktop/:target/:arch/:current_version",
    ({ hub, req, params }) => {
      const release = newestRelease(hub.db, params.target!, params.arch!);
      if (!release) return noContent();
      const host = req.headers.host ?? "127.0.0.1";
      return json({
        version: release.version,
        notes: release.notes,
        pub_date: release.pub_date,
        url: `http://${host}/api/releases/download/${release.id}`,
        signature: release.signature,
      });
    },
    "public",
  );

  router.get(
    "/api/releases/download/:id",
    ({ hub, params }) => {
      const id = Number(params.id);
      const release = Number.isSafeInteger(id) ? releaseById(hub.db, id) : null;
      if (!release) throw notFound("No such release.");
      return { status: 200, file: { path: release.file, type: "application/gzip", cutAt: release.cut_at } };
    },
    "public",
  );
}

/** Test control: publishes a release from an archive on this machine. */
export function releaseTestRoutes(router: Router): void {
  router.post(
    "/__test/releases",
    ({ hub, body }) => {
      const f = fields(body);
      const text = (key: string, fallback?: string): string => {
        const v = f[key];
        if (typeof v === "string") return v;
        if (v === undefined && fallback !== undefined) return fallback;
        throw badRequest(`${key} must be a text.`);
      };
      const cutAt = f.cut_at;
      if (cutAt !== undefined && cutAt !== null && !(typeof cutAt === "number" && Number.isInteger(cutAt) && cutAt >= 0)) {
        throw badRequest("cut_at must be a whole number of bytes.");
      }
      const release = publishRelease(hub.db, {
        target: text("target", "linux"),
        arch: text("arch", "x86_64"),
        version: text("version"),
        notes: text("notes", ""),
        pub_date: text("pub_date", new Date(hub.clock.now()).toISOString()),
        signature: text("signature"),
        file: text("file"),
        cut_at: typeof cutAt === "number" ? cutAt : null,
      });
      return json({ id: release.id }, 201);
    },
    "public",
  );
}
