// @vitest-environment jsdom
// "Join with a code" as a user meets it: the code formatted as typed, short and empty codes refused in
// place, and the hub's refusal of the code shown under the field.
import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { JoinTeamForm } from "./TeamStart.tsx";

let calls: { url: string; body: unknown }[] = [];

beforeEach(() => {
  calls = [];
  queryClient.clear();
  useAuthStore.setState({ hubUrl: "http://hub.test", token: "t", user: { id: 1 } as never });
  configureHub({
    getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }),
    fetch: async (url: RequestInfo | URL, init?: RequestInit) => {
      calls.push({ url: String(url), body: init?.body ? JSON.parse(String(init.body)) : null });
      return new Response(
        JSON.stringify({ message: "That invite has expired. Ask for a new one.", errors: { code: ["That invite has expired. Ask for a new one."] } }),
        {
          status: 422,
          headers: { "content-type": "application/json" },
        },
      );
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
      <JoinTeamForm />
    </QueryClientProvider>,
  );

describe("JoinTeamForm", () => {
  it.each([
    ["", "Enter your invite code."],
    ["abcde-fghij", "Invite codes are 20 characters."],
  ])("refuses %j in place without asking the hub", async (typed, message) => {
    show();
    if (typed) await userEvent.type(screen.getByLabelText("Invite code"), typed);
    await userEvent.click(screen.getByRole("button", { name: "Join team" }));
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(calls).toEqual([]);
  });

  it("formats a pasted code and shows the hub's refusal of it under the field", async () => {
    show();
    const field = screen.getByLabelText("Invite code");
    await userEvent.click(field);
    await userEvent.paste("abcde fghij-klmno pqrst uvw");
    expect(field).toHaveValue("ABCDE-FGHIJ-KLMNO-PQRST");
    await userEvent.click(screen.getByRole("button", { name: "Join team" }));
    expect(await screen.findByText("That invite has expired. Ask for a new one.")).toBeInTheDocument();
    expect(calls).toHaveLength(1);
    expect(calls[0]!.url).toContain("/workspaces/join");
    expect(calls[0]!.body).toEqual({ code: "ABCDE-FGHIJ-KLMNO-PQRST" });
  });
});
