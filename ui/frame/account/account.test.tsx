// @vitest-environment jsdom
// The account section against a hub answered from a table.
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { resetToasts, useToastStore } from "../../core/toast/store.ts";
import { AccountSection } from "./AccountSection.tsx";
import { InputTest } from "./InputTest.tsx";

const user = { id: 1, name: "Ada Lovelace", email: "Ada@Example.com", email_verified_at: "2026-01-01", settings: {} };
let calls: string[];
/** Answers the hub gives to PUT /api/me/email, one per call; a function throws like a dead network. */
let emailAnswers: Array<number | (() => never)>;
let emailBodies: unknown[];

beforeEach(() => {
  calls = [];
  emailAnswers = [];
  emailBodies = [];
  queryClient.clear();
  resetToasts();
  useAuthStore.setState({ hubUrl: "http://hub.test", token: "t", user });
  queryClient.setQueryData(queryKeys.me, user);
  configureHub({
    getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }),
    fetch: async (input, init) => {
      const path = `${init.method} ${new URL(String(input)).pathname}`;
      calls.push(path);
      if (path === "GET /api/me") return Response.json({ user });
      if (path === "GET /api/me/devices")
        return Response.json({
          data: [
            { id: 1, name: "Vantle Desktop (Linux)", current: true, last_used_at: null },
            { id: 2, name: "Ada's iPhone", current: false, last_used_at: new Date(Date.now() - 3 * 3_600_000).toISOString() },
          ],
        });
      if (path === "DELETE /api/me/devices/2") return new Response(null, { status: 204 });
      if (path === "PUT /api/me/email") {
        emailBodies.push(JSON.parse(String(init.body)));
        const next = emailAnswers.shift() ?? 204;
        if (typeof next === "function") next();
        if (next === 204) return new Response(null, { status: 204 });
        if (next === 422) return Response.json({ message: "Invalid.", errors: { current_password: ["That password is not right."] } }, { status: 422 });
        return Response.json({ message: "Mail is down." }, { status: next as number });
      }
      return Response.json({ message: "Not found." }, { status: 404 });
    },
  });
});

afterEach(() => {
  cleanup();
  resetHub();
});

const renderSection = () =>
  render(
    <QueryClientProvider client={queryClient}>
      <AccountSection />
    </QueryClientProvider>,
  );

describe("AccountSection", () => {
  it("refuses the same address in other letters before sending anything", async () => {
    renderSection();
    await userEvent.click(screen.getByRole("button", { name: "Change" }));
    const dialog = await screen.findByRole("dialog");
    await userEvent.type(within(dialog).getByLabelText("New email"), "ada@example.COM");
    await userEvent.type(within(dialog).getByLabelText("Current password"), "pw");
    await userEvent.click(within(dialog).getByRole("button", { name: "Send code" }));
    expect(within(dialog).getByText("That’s already your email.")).toBeInTheDocument();
    expect(calls.filter((c) => c.startsWith("PUT"))).toEqual([]);
  });

  describe("asking for a new e-mail code", () => {
    afterEach(() => vi.useRealTimers());

    const failures: Array<{ name: string; answer: number | (() => never); text: string }> = [
      { name: "the hub fails", answer: 500, text: "Mail is down." },
      { name: "the password stopped working", answer: 422, text: "That password is not right." },
      {
        name: "the hub is unreachable",
        answer: () => {
          throw new TypeError("Failed to fetch");
        },
        text: "Can't reach the hub. Check the hub URL and that it's running.",
      },
    ];

    it.each(failures)("shows it when $name, sends the same values, and starts no cooldown", async ({ answer, text }) => {
      vi.useFakeTimers({ shouldAdvanceTime: true });
      emailAnswers = [204, answer];
      renderSection();
      const person = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
      await person.click(screen.getByRole("button", { name: "Change" }));
      const dialog = await screen.findByRole("dialog");
      await person.type(within(dialog).getByLabelText("New email"), "ada@new.example");
      await person.type(within(dialog).getByLabelText("Current password"), "pw");
      await person.click(within(dialog).getByRole("button", { name: "Send code" }));
      expect(await within(dialog).findByRole("button", { name: /Send again in \d+s/ })).toBeDisabled();
      await act(() => vi.advanceTimersByTimeAsync(30_000));

      await person.click(within(dialog).getByRole("button", { name: "Send a new code" }));
      expect(await within(dialog).findByText(text)).toBeInTheDocument();
      const sent = { email: "ada@new.example", current_password: "pw" };
      expect(emailBodies).toEqual([sent, sent]);
      expect(emailAnswers).toEqual([]);
      expect(within(dialog).getByRole("button", { name: "Send a new code" })).toBeEnabled();
    });
  });

  it("keeps Delete my account off until the password and the word in capitals are there", async () => {
    renderSection();
    await userEvent.click(screen.getByRole("button", { name: "Delete account" }));
    const dialog = await screen.findByRole("dialog");
    const button = within(dialog).getByRole("button", { name: "Delete my account" });
    await userEvent.type(within(dialog).getByLabelText("Current password"), "pw");
    await userEvent.type(within(dialog).getByLabelText("Type DELETE to confirm"), "delete");
    expect(button).toBeDisabled();
    await userEvent.clear(within(dialog).getByLabelText("Type DELETE to confirm"));
    await userEvent.type(within(dialog).getByLabelText("Type DELETE to confirm"), "DELETE");
    expect(button).toBeEnabled();
  });

  it("lists devices and signs out another one", async () => {
    renderSection();
    expect(await screen.findByText("Ada's iPhone")).toBeInTheDocument();
    expect(screen.getByText("Last used 3 hours ago")).toBeInTheDocument();
    expect(screen.getByText("This device")).toBeInTheDocument();
    // The account's own "Sign out" comes first; the other device's follows in the list.
    const [, deviceSignOut] = screen.getAllByRole("button", { name: "Sign out" });
    await userEvent.click(deviceSignOut);
    await waitFor(() => expect(screen.queryByText("Ada's iPhone")).toBeNull());
    expect(calls).toContain("DELETE /api/me/devices/2");
    expect(useToastStore.getState().toasts.map((t) => t.message)).toEqual(["Signed out Ada's iPhone."]);
  });
});

describe("InputTest", () => {
  it("opens behind Show, counts presses in the small boxes and writes the results", async () => {
    render(<InputTest />);
    expect(screen.queryByText("Hold, then drag here")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Show" }));
    fireEvent.pointerDown(screen.getByText("no touch scrolling"));
    fireEvent.pointerDown(screen.getByText("no touch scrolling"));
    expect(screen.getByText("2 presses")).toBeInTheDocument();
    const results = screen.getByText(/^Vantle input test/);
    expect(results.textContent).toContain("small boxes: plain 0, no text selection 0, no touch scrolling 2");
    expect(results.textContent).toContain("sequence: nothing yet");
  });
});
