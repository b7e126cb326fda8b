// The host end to end: the IPC road from a page, the invoke key, the permission table, the page's
// content security policy, navigation, shared storage and full-rate timers in hidden windows.

import { execFile } from "node:child_process";
import { existsSync, readdirSync, readFileSync, readlinkSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { dirname, join } from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { VantleApp, appPath, copiesOf, homeTag, processesTagged, waitFor } from "./harness";

// A 1x1 transparent PNG.
const PIXEL = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=", "base64");

let app: VantleApp;
let server: Server;
let base = "";
const served: string[] = [];

beforeAll(async () => {
  server = createServer((req, res) => {
    served.push(req.url ?? "");
    if (req.url?.startsWith("/pixel.png")) {
      res.writeHead(200, { "content-type": "image/png" }).end(PIXEL);
    } else if (req.url?.startsWith("/evil.js")) {
      res.writeHead(200, { "content-type": "text/javascript" }).end("window.__evil = true;");
    } else {
      res.writeHead(200, { "content-type": "text/html" }).end("<p>elsewhere</p>");
    }
  });
  await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
  const address = server.address();
  base = `http://127.0.0.1:${typeof address === "object" && address ? address.port : 0}`;
  app = await VantleApp.start();
});

afterAll(async () => {
  await app?.stop();
  await new Promise((r) => server?.close(r));
});

/** WebKit's web and network processes started for this app (its home folder tags their environment), by pid. */
function enginesOf(): Map<string, string> {
  const engines = new Map<string, string>();
  for (const pid of processesTagged(homeTag(app.home)).map(String)) {
    try {
      const kind = readFileSync(`/proc/${pid}/comm`, "latin1").trim();
      if (/^WebKit(WebProces|NetworkPr)$/.test(kind)) engines.set(pid, kind);
    } catch {
      /* the process ended while it was read */
    }
  }
  return engines;
}

describe("commands from the page", () => {
  it("round-trips a plug-in command and an app command with their replies and failures", async () => {
    await app.window("main");
    expect(await app.invoke("plugin:app|version")).toEqual({ ok: true, value: "0.18.3" });
    expect(await app.invoke("plugin:app|name")).toEqual({ ok: true, value: "Vantle" });
    // An app command goes through the dispatcher: its arguments are decoded before any body runs.
    const bad = await app.invoke("set_timing", { active: 3 });
    expect(bad.ok).toBe(false);
    expect(bad.value).toMatch(/^invalid args `active` for command `set_timing`: /);
    expect(await app.invoke("no_such_command")).toEqual({ ok: false, value: "Command no_such_command not found" });
    expect(await app.invoke("")).toEqual({ ok: false, value: "Command  not found" });
  });

  it("carries event payloads to the page unchanged", async () => {
    await app.window("main");
    const payload = { text: 'quote " backslash \\ line\u2028sep </script>', n: 12.5, big: 2 ** 53, list: [null, true, {}] };
    const got = await app.runAsync(
      `const seen = new Promise((resolve) => window.__VANTLE__.listen("echo", (e) => resolve(e)));
       await new Promise((r) => setTimeout(r, 0));
       await window.__VANTLE__.emit("echo", args[0]);
       return await seen;`,
      payload,
    );
    expect(got).toEqual({ event: "echo", payload });
  });

  it("answers hostile requests with a failure and keeps serving", async () => {
    await app.window("main");
    const deep = await app.runAsync(`
      let v = 0; for (let i = 0; i < 5000; i++) v = [v];
      try { await window.__VANTLE__.invoke("plugin:app|name", { v }); return "resolved"; } catch (e) { return e; }`);
    expect(deep).toBe("request nested too deeply");
    const notObject = await app.runAsync(`
      try { await window.__VANTLE__.invoke("plugin:app|name", [1, 2]); return "resolved"; } catch (e) { return e; }`);
    expect(notObject).toBe("invalid request: the arguments must be an object");
    const wrongTypes = await app.invoke("plugin:window|set_size", { width: "wide", height: 1e308 });
    expect(wrongTypes.ok).toBe(false);
    expect(await app.invoke("plugin:app|name")).toEqual({ ok: true, value: "Vantle" });
  });
});

describe("strings cut in the middle of a surrogate pair", () => {
  // A title cut mid-emoji holds a lone surrogate, which JSON.stringify writes as an escape the host
  // cannot read. Every such call settles: a value reaches the host with U+FFFD in place of the lone
  // half, and a request the host still cannot read (a broken key) is answered with a failure. The
  // strings are made in the page, so nothing but the runtime and the host handles them.
  const settle = (call: string) => `
    const cut = "Lunch \\u{1F355}".slice(0, -1); // the emoji's first half only
    const hung = new Promise((r) => setTimeout(() => r({ ok: "hung" }), 5000));
    const call = ${call}.then((v) => ({ ok: true, value: v }), (e) => ({ ok: false, value: e }));
    return await Promise.race([call, hung]);`;

  it("carries a value holding a lone surrogate to the host as U+FFFD", async () => {
    await app.window("main");
    const heard = await app.runAsync(
      settle(`new Promise((resolve) => {
        window.__VANTLE__.listen("cut-title", (e) => resolve(e.payload)).then(() =>
          window.__VANTLE__.emit("cut-title", { title: cut, low: "\\udc00 end", whole: "\\u{1F355}" }));
      })`),
    );
    expect(heard).toEqual({ ok: true, value: { title: "Lunch \ufffd", low: "\ufffd end", whole: "\u{1F355}" } });
  });

  it("answers a request the host cannot read with a failure instead of leaving it pending", async () => {
    await app.window("main");
    expect(await app.runAsync(settle(`window.__VANTLE__.invoke("plugin:app|name", { [cut.slice(-1)]: 1 })`))).toEqual({
      ok: false,
      value: "request is not valid JSON",
    });
    expect(await app.invoke("plugin:app|name")).toEqual({ ok: true, value: "Vantle" });
  });
});

describe("the invoke key", () => {
  it("refuses a request with a wrong or missing key before dispatch", async () => {
    await app.window("main");
    const heard = await app.runAsync(`
      const heard = [];
      await window.__VANTLE__.listen("probe", (e) => heard.push(e.payload));
      const channel = window.webkit.messageHandlers.vantle;
      channel.postMessage(JSON.stringify({ ok: 1, err: 2, key: "AAAAAAAAAAAAAAAAAAAA", cmd: "plugin:event|emit", args: { event: "probe", payload: "forged" } }));
      channel.postMessage(JSON.stringify({ ok: 3, err: 4, cmd: "plugin:event|emit", args: { event: "probe", payload: "keyless" } }));
      // Requests are handled in order: once the genuine one is heard, the forged ones had their turn.
      const genuine = new Promise((resolve) => window.__VANTLE__.listen("probe", (e) => e.payload === "genuine" && resolve()));
      await window.__VANTLE__.emit("probe", "genuine");
      await genuine;
      return heard;`);
    expect(heard).toEqual(["genuine"]);
  });

  it("keeps the key out of the page's reach", async () => {
    await app.window("main");
    const exposed = await app.run<string[]>("return Object.keys(window.__VANTLE__).concat(Object.getOwnPropertyNames(window.__VANTLE_IPC__))");
    expect(exposed.sort()).toEqual(["emit", "emitTo", "event", "invoke", "label", "listen", "painted", "settings", "settle"].sort());
    // The settings the host hands the page are plain data, frozen, without the key: here only how the
    // page is drawn and whether this build updates itself (this app sets no hub of its own).
    const settings = await app.run<{ frozen: boolean; text: string }>(
      "return { frozen: Object.isFrozen(window.__VANTLE__.settings), text: JSON.stringify(window.__VANTLE__.settings) }",
    );
    expect(settings.frozen).toBe(true);
    expect(Object.keys(JSON.parse(settings.text)).sort()).toEqual(["drawing", "updates"]);
  });
});

describe("the permission table", () => {
  it("refuses a plug-in command from a window without the grant and lets a granted one through", async () => {
    await app.window("main");
    const before = await app.invoke("plugin:window|inner_size");
    expect(before.ok).toBe(true);
    const refused = await app.invoke("plugin:window|set_size", { width: 500, height: 600 });
    expect(refused).toEqual({ ok: false, value: "Command plugin:window|set_size is not allowed for the window main" });
    expect(await app.invoke("plugin:window|inner_size")).toEqual(before);
    expect(await app.invoke("plugin:window|set_cursor_icon", { value: "grab" })).toEqual({ ok: true, value: null });
    expect(await app.invoke("plugin:window|set_cursor_icon", { value: "default" })).toEqual({ ok: true, value: null });

    await app.window("mini");
    expect(await app.invoke("plugin:window|set_size", { width: 330, height: 500 })).toEqual({ ok: true, value: null });
    const cursor = await app.invoke("plugin:window|set_cursor_icon", { value: "grab" });
    expect(cursor).toEqual({ ok: false, value: "Command plugin:window|set_cursor_icon is not allowed for the window mini" });
    const notify = await app.invoke("plugin:notification|notify", { title: "t", body: "b" });
    expect(notify).toEqual({ ok: false, value: "Command plugin:notification|notify is not allowed for the window mini" });
  });

  it("opens only the URLs the calling window may open", async () => {
    await app.window("mini");
    const ftp = await app.invoke("plugin:opener|open_url", { url: "ftp://127.0.0.1/file" });
    expect(ftp).toEqual({ ok: false, value: "Not allowed to open url ftp://127.0.0.1/file" });
    const clickup = await app.invoke("plugin:opener|open_url", { url: "clickup://task/1" });
    expect(clickup).toEqual({ ok: false, value: "Not allowed to open url clickup://task/1" });
  });
});

describe("the framework's answers about windows, monitors and itself", () => {
  type Monitor = { size: { width: number; height: number }; position: { x: number; y: number } };

  it("answers each getter the main window is granted as a Linux desktop does", async () => {
    await app.window("main");
    const primary = await app.invoke("plugin:window|primary_monitor");
    expect(primary.ok).toBe(true);
    const { size, position } = primary.value as Monitor;
    const [right, bottom] = [position.x + size.width, position.y + size.height];
    const cases: [string, Record<string, unknown>, { ok: boolean; value: unknown }][] = [
      ["plugin:window|get_all_windows", {}, { ok: true, value: ["main", "mini", "quick"] }],
      ["plugin:window|monitor_from_point", position, primary],
      ["plugin:window|monitor_from_point", { x: right - 1, y: bottom - 1 }, primary],
      ["plugin:window|monitor_from_point", { x: right, y: bottom - 1 }, { ok: true, value: null }],
      ["plugin:window|monitor_from_point", { x: position.x, y: position.y - 1 }, { ok: true, value: null }],
      ["plugin:window|monitor_from_point", { y: 0 }, { ok: false, value: "command plugin:window|monitor_from_point missing required key x" }],
      ["plugin:window|activity_name", {}, { ok: true, value: null }],
      ["plugin:window|scene_identifier", {}, { ok: true, value: null }],
      ["plugin:app|supports_multiple_windows", {}, { ok: true, value: true }],
      ["plugin:app|bundle_type", {}, { ok: true, value: null }],
      ["plugin:app|framework_version", {}, { ok: true, value: "1.4.0" }],
      [
        "plugin:app|register_listener",
        { event: "resumed" },
        { ok: false, value: "invalid args `event` for command `plugin:app|register_listener`: the app has no event resumed" },
      ],
      ["plugin:app|remove_listener", { event: "reopen" }, { ok: false, value: "command plugin:app|remove_listener missing required key id" }],
    ];
    for (const [command, args, expected] of cases) expect([command, args, await app.invoke(command, args)]).toEqual([command, args, expected]);

    await app.window("mini");
    expect(await app.invoke("plugin:window|get_all_windows")).toEqual({
      ok: false,
      value: "Command plugin:window|get_all_windows is not allowed for the window mini",
    });
  });

  it("opens the calling view's inspector docked in its window, closes it on the next toggle, and counts presses faster than it opens", async () => {
    await app.window("main");
    // The docked inspector takes part of the window's height from the page. The toggle answers at
    // once; WebKit docks the inspector after it has made the inspector's own page, seconds later on a
    // busy machine, so the page's height is awaited rather than given a fixed time.
    const before = await app.run<number>("return innerHeight");
    expect(await app.invoke("plugin:webview|internal_toggle_devtools")).toEqual({ ok: true, value: null });
    await app.until("the page's height to change as the inspector docks", "return innerHeight !== arguments[0]", 30_000, before);
    expect(await app.run<number>("return innerHeight")).toBeLessThan(before);
    expect(await app.invoke("plugin:webview|internal_toggle_devtools")).toEqual({ ok: true, value: null });
    await app.until("the page's height back as the inspector closes", "return innerHeight === arguments[0]", 30_000, before);

    // Two presses at once, well before the inspector's page has loaded, leave it closed: the third
    // press opens it and the fourth closes it again.
    const toggle = `window.__VANTLE__.invoke("plugin:webview|internal_toggle_devtools")`;
    expect(await app.runAsync(`return await Promise.all([${toggle}, ${toggle}])`)).toEqual([null, null]);
    expect(await app.invoke("plugin:webview|internal_toggle_devtools")).toEqual({ ok: true, value: null });
    await app.until("the page's height to change as the inspector docks again", "return innerHeight !== arguments[0]", 30_000, before);
    expect(await app.invoke("plugin:webview|internal_toggle_devtools")).toEqual({ ok: true, value: null });
    await app.until("the page's height back as the inspector closes again", "return innerHeight === arguments[0]", 30_000, before);
  });

  it("delivers the app's reopen event to a window registered through the app plug-in, until it removes the listener", async () => {
    await app.window("main");
    // The page's handler stays while every host listener but the app plug-in's is dropped, so what
    // the handler hears came through register_listener's registration alone.
    const id = await app.runAsync<number>(`
      window.__reopened = [];
      await window.__VANTLE__.listen("vantle://reopen", (e) => window.__reopened.push(e.payload));
      const id = await window.__VANTLE__.invoke("plugin:app|register_listener", { event: "reopen" });
      await Promise.all(Array.from({ length: id - 1 }, (_, i) =>
        window.__VANTLE__.invoke("plugin:event|unlisten", { event: "vantle://reopen", id: i + 1 })));
      return id;`);
    expect(typeof id).toBe("number");

    // Launching the app again reaches it as GApplication's activate, on its own bus connection.
    await activateApp();
    const heard = await app.runAsync(`
      for (let i = 0; i < 100 && window.__reopened.length === 0; i++) await new Promise((r) => setTimeout(r, 50));
      return window.__reopened;`);
    expect(heard).toEqual([null]);

    expect(await app.invoke("plugin:app|remove_listener", { event: "reopen", id })).toEqual({ ok: true, value: null });
    await activateApp();
    // The sentinel event follows the reopen event through the same queue.
    const after = await app.runAsync(`
      const sentinel = new Promise((r) => window.__VANTLE__.listen("after-reopen", r));
      await window.__VANTLE__.emit("after-reopen", null);
      await sentinel;
      return window.__reopened;`);
    expect(after).toEqual([null]);
  });
});

const run = promisify(execFile);

/** Calls org.gtk.Application.Activate on the app's own bus connection, as a second launch does. */
async function activateApp(): Promise<void> {
  const ours = new Set(processesTagged(homeTag(app.home)));
  const bus = ["--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus"];
  const { stdout } = await run("gdbus", ["call", ...bus, "--method", "org.freedesktop.DBus.ListNames"]);
  for (const name of stdout.match(/':[0-9.]+'/g) ?? []) {
    const unique = name.slice(1, -1);
    const pid = await run("gdbus", ["call", ...bus, "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", unique])
      .then((r) => Number(/\d+/.exec(r.stdout.replace(/^\(uint32 /, ""))?.[0]))
      .catch(() => 0);
    if (!ours.has(pid)) continue;
    const called = await run("gdbus", [
      "call",
      "--session",
      "--dest",
      unique,
      "--object-path",
      "/com/vantle/desktop",
      "--method",
      "org.gtk.Application.Activate",
      "{}",
    ]).then(
      () => true,
      () => false,
    );
    if (called) return;
  }
  throw new Error("no bus connection of the app answers org.gtk.Application.Activate");
}

describe("global shortcuts", () => {
  it("registers, reports and releases a shortcut for the main window only", async () => {
    await app.window("main");
    const shortcut = "Alt+Meta+K";
    expect(await app.invoke("plugin:global_shortcut|register", { shortcuts: [shortcut] })).toEqual({ ok: true, value: null });
    expect(await app.invoke("plugin:global_shortcut|is_registered", { shortcut })).toEqual({ ok: true, value: true });
    expect(await app.invoke("plugin:global_shortcut|unregister", { shortcuts: [shortcut] })).toEqual({ ok: true, value: null });
    expect(await app.invoke("plugin:global_shortcut|is_registered", { shortcut })).toEqual({ ok: true, value: false });
    expect(await app.invoke("plugin:global_shortcut|register", { shortcut: "Alt+Meta" })).toEqual({
      ok: false,
      value: "the shortcut Alt+Meta is not valid",
    });
    await app.window("quick");
    expect((await app.invoke("plugin:global_shortcut|register", { shortcut })).ok).toBe(false);
  });
});

describe("the page's policy and navigation", () => {
  it("blocks a script from http://127.0.0.1 while an image from there loads", async () => {
    await app.window("main");
    served.length = 0;
    const result = await app.runAsync<{ script: string; image: unknown; evil: boolean; violations: string[] }>(
      `const base = args[0];
       const violations = [];
       document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective));
       const script = document.createElement("script");
       const scriptDone = new Promise((r) => { script.onload = () => r("loaded"); script.onerror = () => r("blocked"); });
       script.src = base + "/evil.js";
       document.head.appendChild(script);
       const img = new Image();
       const imgDone = new Promise((r) => { img.onload = () => r(img.naturalWidth); img.onerror = () => r("failed"); });
       img.src = base + "/pixel.png";
       const [s, i] = await Promise.all([scriptDone, imgDone]);
       return { script: s, image: i, evil: !!window.__evil, violations };`,
      base,
    );
    expect(result).toMatchObject({ script: "blocked", image: 1, evil: false });
    expect(result.violations.some((d) => d.startsWith("script-src"))).toBe(true);
    expect(served).toContain("/pixel.png");
    expect(served).not.toContain("/evil.js");
  });

  it("keeps a window on the app page when it tries to navigate away", async () => {
    await app.window("mini");
    served.length = 0;
    await app.run("location.href = arguments[0] + '/elsewhere'; return null;", base);
    await new Promise((r) => setTimeout(r, 500));
    expect(await app.run("return location.href")).toBe("vantle://app/panel.html#mini");
    expect(served).not.toContain("/elsewhere");
  });

  it("answers not found for a path the page does not hold", async () => {
    await app.window("main");
    const status = await app.runAsync("return (await fetch('vantle://app/no-such-file.js')).status");
    expect(status).toBe(404);
    const page = await app.runAsync("const r = await fetch('vantle://app/index.html'); return [r.status, (await r.text()).includes('id=\"root\"')]");
    expect(page).toEqual([200, true]);
  });
});

describe("start-up", () => {
  it("makes the log folder under the XDG state folder", async () => {
    expect(existsSync(join(app.home, "state", "com.vantle.desktop"))).toBe(true);
  });

  it("starts WebKit's web and network processes on WebKit's own allocator, JavaScript's optimizing compilers off and one heap marker", async () => {
    const engines: [string, string[]][] = [];
    for (const pid of processesTagged(homeTag(app.home))) {
      try {
        const environ = readFileSync(`/proc/${pid}/environ`, "latin1");
        const kind = readFileSync(`/proc/${pid}/comm`, "latin1").trim();
        if (/^WebKit(WebProces|NetworkPr)$/.test(kind)) engines.push([kind, environ.split("\0")]);
      } catch {
        /* the process ended while it was read */
      }
    }
    expect(new Set(engines.map(([kind]) => kind))).toEqual(new Set(["WebKitNetworkPr", "WebKitWebProces"]));
    for (const [kind, environ] of engines) {
      expect(
        environ.filter((v) => v.startsWith("Malloc=")),
        kind,
      ).toEqual([]);
      expect(environ, kind).toContain("JSC_useDFGJIT=false");
      // The baseline compiler stays on: the heavy screens' script needs it.
      expect(
        environ.filter((v) => v.startsWith("JSC_useJIT=")),
        kind,
      ).toEqual([]);
      expect(environ, kind).toContain("JSC_numberOfGCMarkers=1");
    }
    // The pages still run their script.
    await app.window("main");
    expect(await app.run("return [1, 2, 3].map((n) => n * 2).join()")).toBe("2,4,6");
  });

  it("gives WebKit's web and network processes the speech stand-ins in place of flite, and a page that speaks stays up", async () => {
    const standin = join(dirname(appPath()), "flite-standins", "libflite.so.1");
    expect(existsSync(standin)).toBe(true);
    const maps = (pid: number | string) => readFileSync(`/proc/${pid}/maps`, "latin1");
    const systemFlite = /\/lib\/\S*libflite/;
    const engines = enginesOf();
    expect(new Set(engines.values())).toEqual(new Set(["WebKitNetworkPr", "WebKitWebProces"]));
    for (const [pid, kind] of engines) {
      expect(maps(pid), kind).toContain(standin);
      expect(maps(pid), kind).not.toMatch(systemFlite);
    }
    // The app's own process loaded the real libraries before its code ran, and keeps them.
    const [host] = copiesOf(app);
    expect(maps(host)).toMatch(systemFlite);
    expect(maps(host)).not.toContain(standin);

    await app.window("main");
    const web = [...engines].filter(([, kind]) => kind === "WebKitWebProces").map(([pid]) => pid);
    const spoken = await app.runAsync<{ voices: string[]; ended: string }>(`
      const voices = () => speechSynthesis.getVoices().map((v) => v.name);
      if (voices().length === 0)
        await new Promise((r) => { speechSynthesis.onvoiceschanged = r; setTimeout(r, 2000); });
      const said = new SpeechSynthesisUtterance("Time to take a break");
      said.volume = 0;
      const ended = await new Promise((r) => {
        said.onend = () => r("end");
        said.onerror = (e) => r("error " + e.error);
        speechSynthesis.speak(said);
        setTimeout(() => r("still speaking"), 10_000);
      });
      speechSynthesis.cancel();
      return { voices: voices(), ended };`);
    // flite's voices by name, each saying nothing to the end.
    expect(spoken.voices.length).toBeGreaterThan(0);
    expect(spoken.ended).toBe("end");
    // Still the same web process, still running the page's script.
    for (const pid of web) expect(existsSync(`/proc/${pid}`), `web process ${pid}`).toBe(true);
    expect(await app.run("return document.readyState")).toBe("complete");
  });
});

describe("WebKit's sandbox and the app's files", () => {
  const namespaces = (pid: number | string) => Object.fromEntries(["mnt", "pid", "net", "uts"].map((ns) => [ns, readlinkSync(`/proc/${pid}/ns/${ns}`)]));

  it("runs the web process in namespaces of its own where this machine gives bwrap them, and says so once where not", async () => {
    const machineGives = await run("/usr/bin/bwrap", [
      "--unshare-all",
      "--die-with-parent",
      "--new-session",
      "--ro-bind",
      "/",
      "/",
      "--proc",
      "/proc",
      "--dev",
      "/dev",
      "true",
    ]).then(
      () => true,
      () => false,
    );
    await app.window("main");
    const [host] = copiesOf(app);
    const web = [...enginesOf()].filter(([, kind]) => kind === "WebKitWebProces").map(([pid]) => pid);
    expect(web).toHaveLength(1);
    const log = () => readFileSync(join(app.home, "state", "com.vantle.desktop", "vantle.log"), "utf8");
    const without = (text: string) => text.split("\n").filter((l) => l.includes("runs without WebKit's sandbox"));
    if (machineGives) {
      const within = namespaces(web[0]!);
      const outside = namespaces(host!);
      // Its own file system, processes, network and host name (WebKit keeps System V IPC shared with
      // the display).
      for (const ns of ["mnt", "pid", "net", "uts"]) expect(within[ns], ns).not.toBe(outside[ns]);
      // Inside, the app's folder is there to read; the page's stored data and the app's log are not.
      await app.run("localStorage.setItem('vantle.e2e.sandbox', 'x'); return null;");
      const storage = join(app.home, "data", "com.vantle.desktop", "webkit", "localstorage");
      await waitFor("local storage on disk", async () => (existsSync(storage) && readdirSync(storage).length > 0 ? true : undefined));
      const inside = (path: string) => existsSync(`/proc/${web[0]}/root${path}`);
      expect(inside(appPath())).toBe(true);
      const unseen = [...readdirSync(storage).map((f) => join(storage, f)), join(app.home, "state", "com.vantle.desktop", "vantle.log")];
      expect(unseen.filter(existsSync)).toEqual(unseen);
      expect(unseen.filter(inside)).toEqual([]);
      expect(without(log())).toEqual([]);
    } else {
      expect(namespaces(web[0]!)).toEqual(namespaces(host!));
      expect(without(log())).toHaveLength(1);
    }
    // The pages run their script either way.
    expect(await app.run("return [1, 2, 3].map((n) => n * 2).join()")).toBe("2,4,6");
  });

  it("keeps what the app writes to its user: the log, local storage and their folders", async () => {
    await app.window("main");
    await app.run("localStorage.setItem('vantle.e2e.private', 'x'.repeat(1000)); return null;");
    const webkitData = join(app.home, "data", "com.vantle.desktop", "webkit");
    const everything = (folder: string): string[] =>
      readdirSync(folder, { withFileTypes: true }).flatMap((e) =>
        e.isDirectory() ? [join(folder, e.name), ...everything(join(folder, e.name))] : [join(folder, e.name)],
      );
    // Local storage reaches its file a moment after the page wrote it.
    await waitFor("local storage on disk", async () =>
      everything(webkitData).some((f) => /localstorage/i.test(f) && !statSync(f).isDirectory()) ? true : undefined,
    );
    const open = [
      join(app.home, "state", "com.vantle.desktop"),
      join(app.home, "state", "com.vantle.desktop", "vantle.log"),
      join(app.home, "data", "com.vantle.desktop"),
      join(app.home, "cache", "com.vantle.desktop"),
      ...everything(webkitData),
    ].filter((f) => (statSync(f).mode & 0o077) !== 0);
    expect(open).toEqual([]);
  });
});

describe("windows", () => {
  it("keeps a hidden window's setInterval ticking at full rate", async () => {
    await app.window("quick");
    const result = await app.runAsync<{ hidden: boolean; ticks: number; elapsed: number }>(`
      let ticks = 0;
      const t0 = performance.now();
      const id = setInterval(() => ticks++, 10);
      await new Promise((r) => setTimeout(r, 1000));
      clearInterval(id);
      return { hidden: document.hidden, ticks, elapsed: performance.now() - t0 };`);
    expect(result.hidden).toBe(true);
    // Throttled, a hidden page gets about one tick a second; at full rate about a hundred.
    expect(result.ticks).toBeGreaterThan(40);
  });

  it("shares local storage between windows, with storage events", async () => {
    await app.window("quick");
    await app.run(`window.__storageSeen = new Promise((resolve) =>
      window.addEventListener("storage", (e) => e.key === "vantle.e2e" && resolve(e.newValue)));
      return null;`);
    await app.window("main");
    await app.run("localStorage.setItem('vantle.e2e', 'from main'); return null;");
    await app.window("quick");
    expect(await app.runAsync("return await window.__storageSeen")).toBe("from main");
    expect(await app.run("return localStorage.getItem('vantle.e2e')")).toBe("from main");
  });

  it("labels each window's runtime after its window", async () => {
    for (const label of ["main", "quick", "mini"]) {
      await app.window(label);
      expect(await app.run("return [window.__VANTLE__.label, location.hash]")).toEqual([label, label === "main" ? "" : `#${label}`]);
    }
  });
});

describe("the app's own commands by window", () => {
  type Case = [window: string, command: string, args: Record<string, unknown>, refused: string | null];
  const notAllowed = (command: string, window: string) => `Command ${command} is not allowed for the window ${window}`;
  const hub = { kind: "hub_token", hubUrl: "http://127.0.0.1:9" };
  const bar = { kind: "busy_bar_token", hubUrl: null };
  // Each command where a screen of that window uses it, and refused elsewhere, with the refusal's text.
  const cases: Case[] = [
    // The credential store: the hub's token where the hub is read, the rest in the main window alone.
    ["main", "secret_read", bar, null],
    ["main", "secret_read", hub, null],
    ["quick", "secret_read", hub, null],
    ["team-7", "secret_read", hub, null],
    ["mini", "secret_read", hub, notAllowed("secret_read (kind hub_token)", "mini")],
    ["team-7", "secret_read", bar, notAllowed("secret_read (kind busy_bar_token)", "team-7")],
    ["quick", "secret_read", bar, notAllowed("secret_read (kind busy_bar_token)", "quick")],
    ["team-7", "secret_write", { ...hub, value: "stolen" }, notAllowed("secret_write (kind hub_token)", "team-7")],
    ["quick", "secret_delete", hub, notAllowed("secret_delete (kind hub_token)", "quick")],
    // The BUSY Bar: the main window's drawing loop and settings only.
    ["main", "busy_bar_address", { address: null }, null],
    ["quick", "busy_bar_request", { method: "GET", url: "http://127.0.0.1:9/api/x", token: null, body: null }, notAllowed("busy_bar_request", "quick")],
    ["mini", "busy_bar_request", { method: "GET", url: "http://127.0.0.1:9/api/x", token: null, body: null }, notAllowed("busy_bar_request", "mini")],
    ["team-7", "busy_bar_request", { method: "GET", url: "http://127.0.0.1:9/api/x", token: null, body: null }, notAllowed("busy_bar_request", "team-7")],
    ["team-7", "busy_bar_address", { address: "http://127.0.0.1:9" }, notAllowed("busy_bar_address", "team-7")],
    // Reminders and Calendar: access is asked from the settings; the quick panel's timer logs a session.
    ["quick", "apple_request_access", { kind: "reminders", again: true }, notAllowed("apple_request_access", "quick")],
    ["mini", "apple_request_access", { kind: "reminders", again: true }, notAllowed("apple_request_access", "mini")],
    ["team-7", "apple_request_access", { kind: "reminders", again: true }, notAllowed("apple_request_access", "team-7")],
    ["quick", "apple_event_create", { input: {} }, null],
    ["mini", "apple_event_create", { input: {} }, notAllowed("apple_event_create", "mini")],
    ["team-7", "apple_notes", { query: null, limit: 1 }, notAllowed("apple_notes", "team-7")],
    // The background work and what the main window opens.
    ["main", "system_idle_seconds", {}, null],
    ["quick", "system_idle_seconds", {}, notAllowed("system_idle_seconds", "quick")],
    ["team-7", "set_tray_state", { title: "x", toggleLabel: "x", toggleEnabled: true, stopEnabled: true }, notAllowed("set_tray_state", "team-7")],
    ["quick", "set_timing", { active: true }, notAllowed("set_timing", "quick")],
    ["team-7", "relaunch_fresh", {}, notAllowed("relaunch_fresh", "team-7")],
    ["mini", "play_chime", { kind: "bell" }, notAllowed("play_chime", "mini")],
    ["team-7", "open_team_window", { workspaceId: 8, title: "Other · Team" }, notAllowed("open_team_window", "team-7")],
    // Each window's own.
    ["team-7", "team_window_on_top", { onTop: false }, null],
    ["main", "team_window_on_top", { onTop: true }, notAllowed("team_window_on_top", "main")],
    ["mini", "close_mini", {}, null],
    ["quick", "close_mini", {}, notAllowed("close_mini", "quick")],
    ["team-7", "show_main_window", {}, notAllowed("show_main_window", "team-7")],
    ["mini", "show_main_window", {}, null],
  ];

  it("answers each window's commands by the table, refusing the rest with the command and the window named", async () => {
    await app.window("main");
    expect(await app.invoke("open_team_window", { workspaceId: 7, title: "E2E · Team" })).toEqual({ ok: true, value: null });
    served.length = 0;
    const got: Case[] = [];
    for (const [window, command, args, refused] of cases) {
      await app.window(window);
      const answer = await app.invoke(command, args);
      // A command that may run answers as its body does (a value, or a failure of its own).
      got.push([window, command, args, !answer.ok && typeof answer.value === "string" && answer.value.includes("is not allowed") ? answer.value : null]);
      if (refused === null && !answer.ok) expect(String(JSON.stringify(answer.value)), `${window} ${command}`).not.toContain("not allowed");
    }
    expect(got).toEqual(cases);
    expect(served).toEqual([]);
  });

  it("sends the main window's bar requests only to the bar's address the page named", async () => {
    await app.window("main");
    served.length = 0;
    const request = (url: string) => app.invoke("busy_bar_request", { method: "GET", url, token: "pw", body: null });
    expect(await app.invoke("busy_bar_address", { address: null })).toEqual({ ok: true, value: null });
    expect(await request(`${base}/api/version`)).toEqual({
      ok: false,
      value: `Vantle sends BUSY Bar requests only to the bar’s address and the BUSY cloud API, not to ${base}/api/version.`,
    });
    expect(await app.invoke("busy_bar_address", { address: ` ${base}/ ` })).toEqual({ ok: true, value: null });
    for (const elsewhere of [`${base}/pixel.png`, `${base}/api/../pixel.png`, "http://127.0.0.1:9/api/version"])
      expect((await request(elsewhere)).ok, elsewhere).toBe(false);
    expect(served).toEqual([]);
    const answered = await request(`${base}/api/version`);
    expect(answered).toMatchObject({ ok: true, value: { status: 200 } });
    expect(served).toEqual(["/api/version"]);
    expect(await app.invoke("busy_bar_address", { address: null })).toEqual({ ok: true, value: null });
  });

  it("sends a page's events only where its window may send them, and a refused one reaches no page", async () => {
    type Sent = [window: string, command: "emit" | "emit_to", event: string, refused: string | null];
    const eventNotAllowed = (event: string, window: string) => `Event ${event} is not allowed for the window ${window}`;
    // The host's own events, which the main window's page acts on, from the windows that may not send
    // them; beside them each panel's own, which the main window hears.
    const sent: Sent[] = [
      ["team-7", "emit", "tray-action", eventNotAllowed("tray-action", "team-7")],
      ["team-7", "emit_to", "tray-action", eventNotAllowed("tray-action", "team-7")],
      ["team-7", "emit", "busy-bar-input", eventNotAllowed("busy-bar-input", "team-7")],
      ["team-7", "emit", "quick-acted", eventNotAllowed("quick-acted", "team-7")],
      ["quick", "emit", "tray-action", eventNotAllowed("tray-action", "quick")],
      ["quick", "emit", "quick-acted", null],
      ["mini", "emit", "global-shortcut", eventNotAllowed("global-shortcut", "mini")],
      ["mini", "emit", "updater-progress", eventNotAllowed("updater-progress", "mini")],
      ["mini", "emit", "mini-action", null],
      ["mini", "emit", "mini-hello", null],
    ];
    const heardEvents = ["tray-action", "busy-bar-input", "quick-acted", "global-shortcut", "updater-progress", "mini-action", "mini-hello", "e2e-sent"];
    await app.window("main");
    expect(await app.invoke("open_team_window", { workspaceId: 7, title: "E2E · Team" })).toEqual({ ok: true, value: null });
    // The main window notes each one marked as this test's. Its own page finds no action it knows in
    // the mini timer's, and only reads its data again on "quick-acted".
    await app.runAsync(
      `window.__sentHere = [];
       for (const name of args[0])
         await window.__VANTLE__.listen(name, (e) => e.payload && e.payload.e2e !== undefined && window.__sentHere.push([name, e.payload.e2e]));`,
      heardEvents,
    );
    const got: Sent[] = [];
    for (const [index, [window, command, event]] of sent.entries()) {
      await app.window(window);
      const payload = { e2e: index, do: "e2e" };
      const args = command === "emit" ? { event, payload } : { target: "main", event, payload };
      const answer = await app.invoke(`plugin:event|${command}`, args);
      got.push([window, command, event, answer.ok ? null : String(answer.value)]);
    }
    expect(got).toEqual(sent);
    // The main window's own last event comes after every one sent before it, through the same queue.
    await app.window("main");
    expect(await app.invoke("plugin:event|emit", { event: "e2e-sent", payload: { e2e: "last" } })).toEqual({ ok: true, value: null });
    await app.until("the main window's own event", "return window.__sentHere.some(([name]) => name === 'e2e-sent')");
    const delivered = sent.flatMap(([, , event, refused], index) => (refused === null ? [[event, index]] : []));
    expect(await app.run("return window.__sentHere")).toEqual([...delivered, ["e2e-sent", "last"]]);
  });
});
