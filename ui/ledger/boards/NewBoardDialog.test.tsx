// @vitest-environment jsdom
// The new-board dialog on a recording hub: checks run before any call, a failed Make job is tried
// again on the board already made, and a preset job sends its areas.
import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { configureHub } from "../../core/hub/index.ts";
import type { Connection, Preset, PresetStep } from "../../core/hub/records.ts";
import { uiDefaults, useUiStore } from "../../core/stores/uiStore.ts";
import { keepToastsUntilDismissed, resetToasts, useToastStore } from "../../core/toast/store.ts";
import { registerUser, startStandInHub, type StandInHub } from "../../frame/settings/test/standInHub.ts";
import { NewBoardDialog } from "./NewBoardDialog.tsx";

type Call = { method: string; path: string; body: unknown };
let calls: Call[] = [];
let answer: (call: Call) => { status: number; body: unknown } = () => ({ status: 200, body: { data: null } });

beforeEach(() => {
  calls = [];
  resetToasts();
  keepToastsUntilDismissed();
  useUiStore.setState({ ...uiDefaults() });
  configureHub({
    getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }),
    fetch: async (input, init) => {
      const url = new URL(String(input));
      const call = { method: init?.method ?? "GET", path: url.pathname.replace(/^\/api/, ""), body: init?.body ? JSON.parse(String(init.body)) : undefined };
      calls.push(call);
      const { status, body } = answer(call);
      return new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });
    },
  });
  const native: Connection = { id: "1", name: "Vantle", provider: "native", kinds: ["tasks"], status: "ok", last_error: null, board_creation: "direct" };
  queryClient.setQueryData(queryKeys.connections, [native]);
  queryClient.setQueryData(queryKeys.providers, []);
  queryClient.setQueryData(queryKeys.boards, []);
  queryClient.setQueryData(queryKeys.workspaces, []);
  queryClient.setQueryData(queryKeys.presets, [preset]);
});
afterEach(() => {
  cleanup();
  queryClient.clear();
});

const step = (title: string, over: Partial<PresetStep> = {}): PresetStep => ({
  key: title,
  title,
  description: null,
  mode: null,
  allotted_minutes: 10,
  section: null,
  per_area: false,
  bundle_id: null,
  billing: null,
  billing_rate: null,
  billing_amount: null,
  ...over,
});
const preset: Preset = {
  id: 7,
  name: "Repaint rooms",
  description: null,
  builtin: true,
  workspace_id: null,
  can_edit: false,
  jobs_count: 0,
  chained: true,
  time_only: false,
  quote: 400,
  extras_need_ok: true,
  prices_hidden: false,
  has_areas: true,
  usual_areas: [{ name: "Kitchen", sections: ["Each room"] }],
  steps: [step("Check in"), step("Paint", { section: "Each room", per_area: true })],
};

const open = (start: "blank" | "job" | "preset", given: Preset | null = null) =>
  render(
    <QueryClientProvider client={queryClient}>
      <NewBoardDialog open close={() => undefined} preset={given} start={start} connectionId={null} />
    </QueryClientProvider>,
  );
const writes = () => calls.filter((c) => c.method !== "GET");
const toasts = () => useToastStore.getState().toasts.map((t) => t.message);

it("tries Make job again on the board it already made after a failure", async () => {
  let failJob = true;
  answer = (c) => {
    if (c.method === "POST" && c.path === "/connections/1/boards")
      return { status: 201, body: { data: { connection_id: "1", id: "55", name: "Flat 2", job: null } } };
    if (c.path === "/connections/1/boards/55/job")
      return failJob ? { status: 500, body: { message: "The hub had a problem." } } : { status: 201, body: { data: {} } };
    return { status: 200, body: { data: [] } };
  };
  open("job");
  fireEvent.change(screen.getByLabelText("Job name"), { target: { value: "Flat 2" } });
  fireEvent.click(screen.getByRole("button", { name: "Create job" }));
  await screen.findByRole("alert");
  failJob = false;
  fireEvent.click(screen.getByRole("button", { name: "Create job" }));
  await waitFor(() => expect(toasts()).toContain("Job “Flat 2” is ready. Add its steps as cards; any can be an extra from the job summary."));
  expect(writes().map((c) => `${c.method} ${c.path}`)).toEqual([
    "POST /connections/1/boards",
    "POST /connections/1/boards/55/job",
    "POST /connections/1/boards/55/job",
  ]);
});

describe("against the stand-in hub over HTTP", () => {
  let hub: StandInHub;
  let token: string;
  const api = (method: string, path: string, body?: unknown) =>
    fetch(`${hub.url}${path}`, {
      method,
      headers: { "content-type": "application/json", accept: "application/json", authorization: `Bearer ${token}` },
      body: body === undefined ? undefined : JSON.stringify(body),
    }).then((r) => (r.status === 204 ? null : r.json()));

  beforeAll(async () => {
    hub = await startStandInHub();
  }, 30_000);
  afterAll(() => hub.close());
  beforeEach(async () => {
    await fetch(`${hub.url}/__test/reset`, { method: "POST" });
    token = (await registerUser(hub.url)).token;
    queryClient.clear();
    configureHub({ getAuth: () => ({ hubUrl: hub.url, token }), fetch: (input, init) => fetch(input, init) });
  });

  it("makes the job under the name typed last when Create job is tried again after a failure", async () => {
    // The first Make job fails; the board made before it was named "Flat 2".
    const native = (await api("GET", "/api/connections")).data.find((c: Connection) => c.provider === "native");
    await api("POST", "/__test/faults", {
      method: "POST",
      path: `/api/connections/${native.id}/boards/*`,
      status: 500,
      body: { message: "The hub had a problem." },
      times: 1,
    });
    open("job");
    await waitFor(() => expect(queryClient.getQueryData(queryKeys.connections)).toBeTruthy());
    fireEvent.change(screen.getByLabelText("Job name"), { target: { value: "Flat 2" } });
    fireEvent.click(screen.getByRole("button", { name: "Create job" }));
    expect((await screen.findByRole("alert")).textContent).toContain("The hub had a problem.");

    fireEvent.change(screen.getByLabelText("Job name"), { target: { value: "Flat 3" } });
    fireEvent.click(screen.getByRole("button", { name: "Create job" }));
    await waitFor(() => expect(toasts()).toContain("Job “Flat 3” is ready. Add its steps as cards; any can be an extra from the job summary."));
    const boards = (await api("GET", "/api/boards")).data as { name: string; job: unknown }[];
    expect(boards.filter((b) => b.job !== null).map((b) => b.name)).toEqual(["Flat 3"]);
    expect(boards.map((b) => b.name)).not.toContain("Flat 2");
  }, 30_000);
});

it.each([
  ["21 areas", Array.from({ length: 21 }, (_, i) => `Room ${i}`).join("\n"), "Up to 20 areas."],
  ["no area", "", "Name at least one area."],
])("refuses a preset job with %s and sends nothing", async (_name, areas, message) => {
  open("preset", preset);
  expect(screen.getByRole("dialog").textContent).toContain("New job");
  fireEvent.change(screen.getByLabelText("Job name"), { target: { value: "12 High St" } });
  fireEvent.change(screen.getByLabelText("Areas"), { target: { value: areas } });
  fireEvent.click(screen.getByRole("button", { name: "Create job" }));
  await screen.findByText(message);
  expect(writes()).toEqual([]);
});

it("lays a preset job out for two areas typed on one line and counts its steps", async () => {
  answer = (c) =>
    c.method === "POST"
      ? { status: 201, body: { data: { board: { connection_id: "1", id: "60", name: "12 High St", job: null } } } }
      : { status: 200, body: { data: [] } };
  open("preset", preset);
  fireEvent.change(screen.getByLabelText("Job name"), { target: { value: "12 High St" } });
  fireEvent.change(screen.getByLabelText("Areas"), { target: { value: "Kitchen, Hall" } });
  fireEvent.click(screen.getByRole("button", { name: "Create job" }));
  await waitFor(() => expect(toasts()).toContain("Job “12 High St” is ready: 3 steps laid out."));
  expect(writes()).toEqual([
    { method: "POST", path: "/presets/7/jobs", body: { name: "12 High St", quote: 400, workspace_id: null, areas: ["Kitchen", "Hall"], extras_need_ok: true } },
  ]);
});

describe("a board on a service that makes boards in a location", () => {
  const trello: Connection = {
    id: "4",
    name: "Studio Trello",
    provider: "trello",
    kinds: ["tasks"],
    status: "ok",
    last_error: null,
    board_creation: "workspace",
  };
  const pick = () => {
    queryClient.setQueryData(queryKeys.connections, [
      { id: "1", name: "Vantle", provider: "native", kinds: ["tasks"], status: "ok", last_error: null, board_creation: "direct" },
      trello,
    ]);
    queryClient.setQueryData(queryKeys.providers, [
      { key: "trello", name: "Trello", description: "", docs_url: null, kinds: ["tasks"], oauth: false, fields: [] },
    ]);
  };

  it.each([
    [
      [
        { id: "w1", name: "Personal boards" },
        { id: "w2", name: "Studio" },
      ],
      null,
      "Choose a workspace.",
    ],
    [[{ id: "w1", name: "Personal boards" }], "w1", null],
  ])("with locations %j sends %s or refuses first", async (places, sent, refusal) => {
    pick();
    answer = (c) => {
      if (c.path === "/connections/4/board-locations") return { status: 200, body: { data: places } };
      if (c.method === "POST") return { status: 201, body: { data: { connection_id: "4", id: "77", name: "Launch", job: null } } };
      return { status: 200, body: { data: [] } };
    };
    open("blank");
    fireEvent.click(screen.getByRole("radio", { name: /Studio Trello/ }));
    expect(await screen.findByText("New Trello board")).toBeTruthy();
    await screen.findByText(places[0]!.name);
    fireEvent.change(screen.getByLabelText("Board name"), { target: { value: "Launch" } });
    fireEvent.click(screen.getByRole("button", { name: "Create board" }));
    if (refusal) {
      expect(await screen.findByText(refusal)).toBeTruthy();
      expect(writes()).toEqual([]);
    } else {
      await waitFor(() => expect(writes()).toEqual([{ method: "POST", path: "/connections/4/boards", body: { name: "Launch", location: sent } }]));
      await waitFor(() => expect(toasts()).toContain("Created “Launch” in Trello"));
    }
  });
});
