// @vitest-environment jsdom
// The verification screen notices an address confirmed elsewhere through its refetch of me.
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { VerifyEmailScreen } from "./VerifyEmailScreen.tsx";

const user = { id: 1, name: "Ada", email: "ada@example.com", email_verified_at: null as string | null, settings: {} };
let confirmed: boolean;

beforeEach(() => {
  vi.useFakeTimers();
  confirmed = false;
  queryClient.clear();
  useAuthStore.setState({ hubUrl: "http://hub.test", token: "t", user, mustVerify: true });
  // What the window held before the screen appeared: an unconfirmed user.
  queryClient.setQueryData(queryKeys.me, user);
  configureHub({
    getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }),
    fetch: async () => Response.json({ user: { ...user, email_verified_at: confirmed ? "2026-03-10T12:00:00Z" : null } }),
  });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  resetHub();
});

describe("VerifyEmailScreen", () => {
  it("lets the user on once a refetch every 15 s finds the address confirmed", async () => {
    render(
      <QueryClientProvider client={queryClient}>
        <VerifyEmailScreen />
      </QueryClientProvider>,
    );
    expect(screen.getByText("Enter the 6-digit code we sent to ada@example.com to carry on.")).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(100));
    expect(useAuthStore.getState().mustVerify).toBe(true);
    confirmed = true;
    await act(() => vi.advanceTimersByTimeAsync(14_000));
    expect(useAuthStore.getState().mustVerify).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(useAuthStore.getState().mustVerify).toBe(false);
    expect(useAuthStore.getState().user).toMatchObject({ email_verified_at: "2026-03-10T12:00:00Z" });
  });
});
