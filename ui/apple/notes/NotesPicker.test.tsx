// @vitest-environment jsdom
// The Notes picker outside the desktop app, as a plain browser shows it: the list cannot be read, so
// the search and the list give way to the reason, "Try again" (which asks again) and "Close".
import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import { NotesPicker } from "./NotesPicker.tsx";

beforeEach(() => queryClient.clear());
afterEach(() => cleanup());

it("shows why Notes can't be read here, with Try again and Close", async () => {
  const onClose = vi.fn();
  const onPick = vi.fn();
  render(
    <QueryClientProvider client={queryClient}>
      <NotesPicker open onClose={onClose} onPick={onPick} description="The note becomes this task’s description." />
    </QueryClientProvider>,
  );
  expect(screen.getByRole("dialog", { name: "Import from Notes" })).toBeInTheDocument();
  expect(await screen.findByText("Notes can’t be read here")).toBeInTheDocument();
  expect(screen.getByText("This needs the Vantle desktop app.")).toBeInTheDocument();
  expect(screen.queryByRole("searchbox", { name: "Search note titles" })).toBeNull();
  await userEvent.click(screen.getByRole("button", { name: "Try again" }));
  expect(await screen.findByText("Notes can’t be read here")).toBeInTheDocument();
  expect(queryClient.getQueryState(["apple", "notes", ""])?.dataUpdateCount ?? 0).toBe(0);
  expect(queryClient.getQueryState(["apple", "notes", ""])?.errorUpdateCount).toBe(2);
  await userEvent.click(screen.getAllByRole("button", { name: "Close" }).find((b) => b.textContent === "Close")!);
  expect(onClose).toHaveBeenCalled();
  expect(onPick).not.toHaveBeenCalled();
});
