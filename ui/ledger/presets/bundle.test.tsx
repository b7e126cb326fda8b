// @vitest-environment jsdom
// The bundle editor's keys on a recording hub: Enter adds a step after a named one, Escape takes a
// new empty one away (never the only one), and the steps go to the hub in their order. The preset
// editor's form errors: each is said once, under its field when it has one (the name, the usual
// quote), else under the form, and nothing goes to the hub.
import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { BundleEditor, PresetEditor } from "./PresetsSection.tsx";

let sent: { method: string; body: unknown }[] = [];
let closed = 0;

beforeEach(() => {
  sent = [];
  closed = 0;
  queryClient.clear();
  useAuthStore.setState({ hubUrl: "http://hub.test", token: "t", user: { id: 1 } as never });
  configureHub({
    getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }),
    fetch: async (_url: RequestInfo | URL, init?: RequestInit) => {
      if (init?.method && init.method !== "GET") sent.push({ method: init.method, body: JSON.parse(String(init.body)) });
      return new Response(JSON.stringify({ data: { id: 9, name: "Tiling", description: null, workspace_id: null, steps: [] } }), {
        status: 200,
        headers: { "content-type": "application/json" },
      });
    },
  });
});

afterEach(() => {
  cleanup();
  resetHub();
});

const show = () =>
  render(
    <QueryClientProvider client={queryClient}>
      <BundleEditor bundle={null} space={null} close={() => (closed += 1)} />
    </QueryClientProvider>,
  );

describe("the bundle editor's keys", () => {
  it("adds a step after a named one with Enter and takes a new empty one away with Escape", async () => {
    show();
    await userEvent.type(screen.getByLabelText("Step 1"), "Prep{Enter}");
    expect(screen.getByLabelText("Step 2")).toHaveValue("");
    await userEvent.type(screen.getByLabelText("Step 2"), "{Escape}");
    expect(screen.queryByLabelText("Step 2")).toBeNull();
    // Enter in an unnamed step adds nothing.
    await userEvent.clear(screen.getByLabelText("Step 1"));
    await userEvent.type(screen.getByLabelText("Step 1"), "{Enter}");
    expect(screen.queryByLabelText("Step 2")).toBeNull();
    // The only step stays, even new and empty.
    await userEvent.type(screen.getByLabelText("Step 1"), "{Escape}");
    expect(screen.getByLabelText("Step 1")).toBeInTheDocument();
  });

  it("keeps a new step once it has text, and sends the steps in order", async () => {
    show();
    await userEvent.type(screen.getByLabelText("Name"), "Tiling");
    await userEvent.type(screen.getByLabelText("Step 1"), "Prep{Enter}");
    await userEvent.type(screen.getByLabelText("Minutes for step 2"), "30");
    await userEvent.type(screen.getByLabelText("Minutes for step 2"), "{Escape}");
    expect(screen.getByLabelText("Step 2")).toBeInTheDocument();
    await userEvent.type(screen.getByLabelText("Step 2"), "Grout");
    await userEvent.click(screen.getByRole("button", { name: "Create bundle" }));
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]).toEqual({
      method: "POST",
      body: {
        name: "Tiling",
        description: null,
        steps: [
          { title: "Prep", allotted_minutes: null },
          { title: "Grout", allotted_minutes: 30 },
        ],
        workspace_id: null,
      },
    });
    expect(closed).toBe(1);
  });

  it.each([
    ["1.5", "Every step needs a name; minutes are 1 to 1440."],
    ["1441", "Every step needs a name; minutes are 1 to 1440."],
  ])("refuses %s minutes without asking the hub", async (minutes, message) => {
    show();
    await userEvent.type(screen.getByLabelText("Name"), "Tiling");
    await userEvent.type(screen.getByLabelText("Step 1"), "Prep");
    await userEvent.type(screen.getByLabelText("Minutes for step 1"), minutes);
    await userEvent.click(screen.getByRole("button", { name: "Create bundle" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(message);
    expect(sent).toEqual([]);
  });
});

describe("the preset editor's errors", () => {
  it.each([
    ["no name", { name: "", quote: "", step: "Dig the posts" }, "Give the preset a name.", "Name"],
    ["a quote below nothing", { name: "Fence panel", quote: "-1", step: "Dig the posts" }, "A price, or empty for none.", "Usual quote (optional)"],
    ["no step", { name: "Fence panel", quote: "", step: "" }, "Add at least one step.", null],
  ])("%s: said once, where it belongs, and nothing is sent", async (_name, typed, message, field) => {
    render(
      <QueryClientProvider client={queryClient}>
        <PresetEditor preset={null} space={null} close={() => (closed += 1)} />
      </QueryClientProvider>,
    );
    if (typed.name) await userEvent.type(screen.getByLabelText("Name"), typed.name);
    if (typed.quote) await userEvent.type(screen.getByLabelText("Usual quote (optional)"), typed.quote);
    if (typed.step) await userEvent.type(screen.getByLabelText("Step 1"), typed.step);
    await userEvent.click(screen.getByRole("button", { name: "Save preset" }));
    expect(screen.getAllByText(message)).toHaveLength(1);
    if (field) expect(screen.getByLabelText(field)).toHaveAccessibleDescription(message);
    else for (const label of ["Name", "Usual quote (optional)"]) expect(screen.getByLabelText(label)).not.toHaveAccessibleDescription(message);
    expect(sent).toEqual([]);
    expect(closed).toBe(0);
  });
});
