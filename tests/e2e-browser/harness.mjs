// The pieces of a browser run: the stand-in hub on a free port, the built page from a small static
// server, and Debian's chromium driven by playwright-core. Everything listens on 127.0.0.1 only.
// Below them, what every suite file does with them: talk to the hub as a user, seed accounts, point a
// page at the run's hub, sign in through the form and keep a screenshot of a failing test.
import { spawn } from "node:child_process";
import { createReadStream, existsSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

export const repo = resolve(new URL("../..", import.meta.url).pathname);

/** Where screenshots go: the report's folder, or VANTLE_SHOTS. */
export const shots = process.env.VANTLE_SHOTS ?? join(repo, "tests/e2e-browser/out");

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".woff2": "font/woff2",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".json": "application/json",
};

/** Serves a folder on a free port; paths outside the folder are refused. */
export function serveFolder(folder) {
  const root = resolve(folder);
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? "/", "http://127.0.0.1").pathname);
    const file = normalize(join(root, path === "/" ? "index.html" : path));
    if (!file.startsWith(root) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" });
    createReadStream(file).pipe(res);
  });
  return new Promise((done) => {
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      done({ url: `http://127.0.0.1:${port}/`, close: () => new Promise((c) => server.close(() => c())) });
    });
  });
}

const tsxLoader = pathToFileURL(createRequire(import.meta.url).resolve("tsx")).href;

// The hubs this process started that have not ended yet. Whatever way a suite ends (a failed hook, a
// thrown error, a missed start), the ones still running are told to stop as the process exits.
const hubsRunning = new Set();
process.once("exit", () => {
  for (const child of hubsRunning) child.kill("SIGTERM");
});

/** Ends a hub the harness started: asked to stop, killed when it has not within `grace` ms. Answers once it has ended. */
function endHub(child, grace = 5_000) {
  return new Promise((ended) => {
    if (child.exitCode !== null || child.signalCode !== null) return ended();
    const timer = setTimeout(() => child.kill("SIGKILL"), grace);
    child.once("exit", () => {
      clearTimeout(timer);
      ended();
    });
    child.kill("SIGTERM");
  });
}

/**
 * Starts the stand-in hub with the test flag on a free port and an in-memory database. A hub that has
 * not said it listens within `within` ms (30 s; `VANTLE_HUB_START_MS` sets another) is ended before
 * the start fails, so a missed start leaves nothing running.
 */
export function startHub(env = {}, { within = Number(process.env.VANTLE_HUB_START_MS) || 30_000 } = {}) {
  // One process: node with tsx's loader runs the hub's TypeScript itself, so a signal sent to the
  // child reaches the hub (tsx's command would be a second process between them).
  const child = spawn(process.execPath, ["--import", tsxLoader, join(repo, "devhub/src/main.ts")], {
    env: { ...process.env, DEVHUB_PORT: "0", DEVHUB_DB: ":memory:", DEVHUB_TEST: "1", DEVHUB_NO_DEMO: "1", DEVHUB_QUIET: "1", ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  hubsRunning.add(child);
  child.once("exit", () => hubsRunning.delete(child));
  let output = "";
  return new Promise((done, fail) => {
    let settled = false;
    const timer = setTimeout(() => {
      settled = true;
      void endHub(child).then(() => fail(new Error(`the hub did not start within ${within} ms (it has been stopped):\n${output}`)));
    }, within);
    const onData = (chunk) => {
      output += chunk;
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
      if (match && !settled) {
        settled = true;
        clearTimeout(timer);
        done({ url: match[1], close: () => endHub(child) });
      }
    };
    child.stdout.on("data", onData);
    child.stderr.on("data", (chunk) => (output += chunk));
    child.once("error", (error) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      fail(new Error(`the hub could not be started: ${error.message}`));
    });
    child.once("exit", (code) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      fail(new Error(`the hub ended (${code}):\n${output}`));
    });
  });
}

/** Debian's chromium, headless, with a fresh profile that is removed on close. */
export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), "vantle-chromium-"));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
    viewport: { width: 1100, height: 720 },
  });
  return {
    context: browser,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * A second browser of its own (its own process and storage, as a teammate's computer would be) with
 * one context of the given viewport; `close()` ends it.
 */
export async function launchSecondBrowser({ viewport = { width: 1100, height: 720 } } = {}) {
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ["--no-sandbox", "--disable-gpu"] });
  const context = await browser.newContext({ viewport });
  return { context, close: () => browser.close() };
}

/**
 * One file's run: the stand-in hub (with `hubEnv` added to its environment), the built page served,
 * and the browser. `close()` ends them in the reverse order; a run that fails half-way ends what it
 * had started before it throws.
 */
export async function startRun({ hubEnv = {} } = {}) {
  const open = [];
  const close = async () => {
    while (open.length > 0) await open.pop().close();
  };
  try {
    const hub = await startHub(hubEnv);
    open.push(hub);
    const site = await serveFolder(join(repo, "ui/dist"));
    open.push(site);
    const browser = await launchBrowser();
    open.push(browser);
    return { hub, site, browser, close };
  } catch (error) {
    await close().catch(() => {});
    throw error;
  }
}

/**
 * Calls the hub's API as the user whose bearer token is `token` (none when it is empty): the answer
 * is `{ status, body }` with the body's JSON read (null for an empty body). Paths under /__test go to
 * the hub's test routes, every other path under /api.
 */
export function hubApi(hub, token) {
  return async (method, path, body) => {
    const headers = { "content-type": "application/json", accept: "application/json" };
    if (token) headers.authorization = `Bearer ${token}`;
    const answer = await fetch(`${hub.url}${path.startsWith("/__test") ? "" : "/api"}${path}`, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await answer.text();
    return { status: answer.status, body: text ? JSON.parse(text) : null };
  };
}

/**
 * Makes accounts on a hub started with the test flag, each `{ name, email, password }` (plus what
 * the hub's seed route takes, such as `answered: false`), and answers them as the hub made them:
 * with their `id` and `token`, in the order given.
 */
export async function seedUsers(hub, users) {
  const answer = await fetch(`${hub.url}/__test/seed`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ users }),
  });
  if (!answer.ok) throw new Error(`the hub refused the seed (${answer.status}): ${await answer.text()}`);
  return (await answer.json()).users;
}

/**
 * Makes the page start against `hubUrl`: the sign-in store's record written before any of the page's
 * scripts run. A record the page already keeps (after a reload, or from an earlier page of the same
 * browser) stays, unless `overwrite` is set.
 */
export function pointPageAtHub(page, hubUrl, { overwrite = false } = {}) {
  return page.addInitScript(
    ({ hubUrl, overwrite }) => {
      if (overwrite || !localStorage.getItem("vantle.auth")) {
        localStorage.setItem("vantle.auth", JSON.stringify({ state: { hubUrl, user: null }, version: 0 }));
      }
    },
    { hubUrl, overwrite },
  );
}

/**
 * A new page of `context` that reports its script errors on the console (led by `label`) and, given
 * a hub address, starts against that hub (see pointPageAtHub for `overwrite`).
 */
export async function openPage(context, hubUrl, { label = "page error", overwrite = false } = {}) {
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error(`${label}:`, error.message));
  if (hubUrl) await pointPageAtHub(page, hubUrl, { overwrite });
  return page;
}

/**
 * Signs in through the page's own form: Email, Password, then its "Sign in" button (the last of that
 * name on the screen). With `url` the page is opened there first; with `layout` it resolves once the
 * main layout's navigation shows, else once the form is sent.
 */
export async function signIn(page, { email, password }, { url, layout = false } = {}) {
  if (url) await page.goto(url);
  // Just signed out, the old layout fades out under the form for a moment: the wait for the new one
  // must not be answered by it.
  if (layout) await page.locator("[data-layout]").waitFor({ state: "detached", timeout: 15_000 });
  await page.getByLabel("Email").fill(email);
  await page.getByLabel("Password").fill(password);
  await page.getByRole("button", { name: "Sign in" }).last().click();
  if (layout) await page.getByRole("navigation", { name: "Main" }).waitFor({ timeout: 15_000 });
}

/**
 * After signing in: waits for the main layout or the first-run question "How do you work?", and
 * answers the question with its default when it shows. `settle` ms are given for the question to
 * come up over a layout that showed first.
 */
export async function passFirstRun(page, { settle = 0 } = {}) {
  const question = page.getByRole("dialog", { name: "How do you work?" });
  await question
    .or(page.getByRole("navigation", { name: "Main" }))
    .first()
    .waitFor({ timeout: 15_000 });
  if (settle > 0) await page.waitForTimeout(settle);
  if (await question.isVisible()) await question.getByRole("button", { name: "Continue" }).click();
}

/**
 * Wraps a test body so that a failure keeps a screenshot of the page as it was. `pagesOf` answers the
 * page, or an object of pages by name (`{ ada, bo }` saves `<name>-ada-failed.png` and
 * `<name>-bo-failed.png`; the name "" saves `<name>-failed.png`); it is read when the body fails, so
 * pages made during the run are seen.
 */
export function withShot(pagesOf, name, body) {
  return async () => {
    try {
      await body();
    } catch (error) {
      const pages = pagesOf();
      const named = pages && typeof pages.screenshot === "function" ? { "": pages } : (pages ?? {});
      for (const [who, page] of Object.entries(named)) {
        await page?.screenshot({ path: join(shots, `${name}${who ? `-${who}` : ""}-failed.png`) }).catch(() => {});
      }
      throw error;
    }
  };
}

/**
 * Asks `check` again every `every` ms until it answers something truthy, and answers that; fails
 * naming `what` after `tries` asks.
 */
export async function until(check, what, { tries = 150, every = 100 } = {}) {
  for (let i = 0; i < tries; i++) {
    const value = await check();
    if (value) return value;
    await new Promise((r) => setTimeout(r, every));
  }
  throw new Error(`timed out waiting for ${what}`);
}

/**
 * Runs `act` and waits until the page holds the hub's answer to the session event it sends. The
 * timer drops a second pause or resume pressed while the first is on its way, so a test that pauses
 * and then resumes waits for this, not only for the hub to have stored the pause.
 */
export async function sessionEventAnswered(page, act) {
  const finished = page.waitForEvent("requestfinished", (r) => r.method() === "POST" && /\/api\/sessions\/\d+\/events$/.test(r.url()));
  await act();
  await finished;
  await page.evaluate(() => new Promise((done) => setTimeout(() => setTimeout(done, 0), 0)));
}

/**
 * A session's start and end (ms) for time kept today: `minutes` long, begun `minutesAgo` before `now`.
 * The Ledger's Tracked tab opens on today and converts this week, so when the suite runs too soon after
 * local midnight for that, the span is shrunk towards `now` until it begins today.
 */
export function todaySpan(now, minutesAgo, minutes) {
  const sinceMidnight = now - new Date(now).setHours(0, 0, 0, 0);
  const scale = Math.max(0, Math.min(1, (sinceMidnight - 1_000) / (minutesAgo * 60_000)));
  const started_at = Math.round(now - minutesAgo * 60_000 * scale);
  return { started_at, ended_at: Math.round(started_at + minutes * 60_000 * scale) };
}

/**
 * The visible controls of the page that a user cannot reach as the window stands: each is brought
 * into view the way a user would, by scrolling the areas around it that scroll; a control cut off by
 * an area that does not scroll, left outside the window, or covered by something else where it shows
 * is named with why. Disabled controls and those that take no pointer are left out. With `within` (a
 * CSS selector: a dialog, a tray over a dimmed page), only the controls inside it are looked at.
 */
export function unreachableControls(page, within = null) {
  return page.evaluate(findUnreachable, within);
}

/** The same check as a WebDriver script's body (its answer is the list; `arguments[0]` is `within`). */
export const unreachableScript = `return (${findUnreachable})(arguments[0] ?? null);`;

/** Runs in the page: see unreachableControls. */
function findUnreachable(within) {
  const controls =
    "button, a[href], input:not([type=hidden]), select, textarea, [role=button], [role=tab], [role=radio], [role=switch], [role=checkbox], [role=menuitem], [role=option]";
  const nameOf = (el) =>
    (el.getAttribute("aria-label") || el.textContent || el.getAttribute("placeholder") || el.tagName).trim().replace(/\s+/g, " ").slice(0, 50);
  const where = (el) => `${el.tagName.toLowerCase()}.${String(el.className).split(" ").slice(0, 4).join(".")}`;
  // Scrolls each area around the control that the user could scroll; answers why not when one clips it.
  const bring = (el) => {
    for (let area = el.parentElement; area; area = area.parentElement) {
      const style = getComputedStyle(area);
      for (const axis of ["y", "x"]) {
        const overflow = axis === "y" ? style.overflowY : style.overflowX;
        if (overflow === "visible") continue;
        const a = area.getBoundingClientRect();
        const r = el.getBoundingClientRect();
        const [low, high] = axis === "y" ? [r.top, r.bottom] : [r.left, r.right];
        const start = axis === "y" ? a.top + area.clientTop : a.left + area.clientLeft;
        const end = start + (axis === "y" ? area.clientHeight : area.clientWidth);
        if (low >= start - 1 && high <= end + 1) continue;
        if (overflow !== "auto" && overflow !== "scroll") return `cut off by ${where(area)} (${overflow})`;
        const by = low < start ? low - start : Math.min(low - start, high - end);
        if (axis === "y") area.scrollTop += by;
        else area.scrollLeft += by;
        const moved = el.getBoundingClientRect();
        const [low2, high2] = axis === "y" ? [moved.top, moved.bottom] : [moved.left, moved.right];
        if (low2 < start - 1 || (high2 > end + 1 && high - low <= end - start)) return `past the end of ${where(area)}`;
      }
    }
    return null;
  };
  const found = [];
  const root = within ? document.querySelector(within) : document;
  if (!root) return [`nothing matches ${within}`];
  for (const el of root.querySelectorAll(controls)) {
    if (!el.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true })) continue;
    if (el.disabled || el.closest("[inert], [aria-hidden=true]") || getComputedStyle(el).pointerEvents === "none") continue;
    const first = el.getBoundingClientRect();
    if (first.width < 2 || first.height < 2) continue;
    const why = bring(el);
    if (why) {
      found.push(`${nameOf(el)}: ${why}`);
      continue;
    }
    const r = el.getBoundingClientRect();
    if (r.top < -1 || r.left < -1 || r.bottom > innerHeight + 1 || r.right > innerWidth + 1) {
      found.push(`${nameOf(el)}: outside the window (${Math.round(r.left)},${Math.round(r.top)} to ${Math.round(r.right)},${Math.round(r.bottom)})`);
      continue;
    }
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    if (!hit || !(hit === el || el.contains(hit)))
      found.push(`${nameOf(el)}: covered by ${hit ? `${where(hit)} "${(hit.textContent ?? "").trim().slice(0, 30)}"` : "nothing drawn"}`);
  }
  return found;
}

/**
 * The visible controls inside `within` (a CSS selector; the whole page without it) that leave their
 * card: drawn, even in part, outside an element around them that shows a box (a border or a
 * background) or cuts its content off; and each area there that scrolls sideways, which a settings
 * card never should. Areas that scroll up and down are left to unreachableControls. Answers one line
 * per fault, naming the control and the card.
 */
export function escapedControls(page, within = null) {
  return page.evaluate(findEscaped, within);
}

/** Runs in the page: see escapedControls. */
function findEscaped(within) {
  const controls =
    "button, a[href], input:not([type=hidden]), select, textarea, [role=button], [role=tab], [role=radio], [role=switch], [role=checkbox], [role=menuitem], [role=option]";
  const nameOf = (el) =>
    (el.getAttribute("aria-label") || el.textContent || el.getAttribute("placeholder") || el.tagName).trim().replace(/\s+/g, " ").slice(0, 50);
  const where = (el) => `${el.tagName.toLowerCase()}.${String(el.className).split(" ").slice(0, 4).join(".")}`;
  const seen = (color) => color !== "" && color !== "transparent" && !/^rgba\(.*,\s*0\)$/.test(color);
  const drawsBox = (style) =>
    seen(style.backgroundColor) ||
    ["Top", "Right", "Bottom", "Left"].some((side) => parseFloat(style[`border${side}Width`]) > 0 && seen(style[`border${side}Color`]));
  const scrolls = (overflow) => overflow === "auto" || overflow === "scroll";
  const root = within ? document.querySelector(within) : document.body;
  if (!root) return [`nothing matches ${within}`];
  const found = [];
  for (const area of [root, ...root.querySelectorAll("*")]) {
    const style = getComputedStyle(area);
    if (scrolls(style.overflowX) && area.scrollWidth > area.clientWidth + 1)
      found.push(`${where(area)}: scrolls sideways (${area.scrollWidth} px of content in ${area.clientWidth})`);
  }
  for (const el of root.querySelectorAll(controls)) {
    if (!el.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true })) continue;
    const r = el.getBoundingClientRect();
    if (r.width < 2 || r.height < 2) continue;
    for (let card = el.parentElement; card && card !== document.documentElement; card = card.parentElement) {
      const style = getComputedStyle(card);
      const c = card.getBoundingClientRect();
      // A scrolling area holds more than it shows up and down, but a control must sit inside its
      // sides; what lies around the area never sees a control scrolled away.
      if (scrolls(style.overflowX) || scrolls(style.overflowY)) {
        const [left, right] = [c.left + card.clientLeft, c.left + card.clientLeft + card.clientWidth];
        const out = Math.max(left - r.left, r.right - right);
        if (out > 1) found.push(`${nameOf(el)}: past the side of ${where(card)} by ${Math.round(out)} px`);
        break;
      }
      if (!drawsBox(style) && style.overflowX === "visible" && style.overflowY === "visible") continue;
      const out = Math.max(c.left - r.left, r.right - c.right, c.top - r.top, r.bottom - c.bottom);
      if (out > 1) {
        found.push(`${nameOf(el)}: leaves ${where(card)} by ${Math.round(out)} px`);
        break;
      }
      // A menu or dialog floats over the cards below it: its controls belong to it alone.
      if (card.matches("[role=menu], [role=listbox], [role=dialog], [role=alertdialog]")) break;
    }
  }
  return found;
}
