// @vitest-environment jsdom
// The toast stack and the confirmation dialog as the user meets them.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Dialog } from "../kit/Dialog.tsx";
import { ConfirmDialog } from "./ConfirmDialog.tsx";
import { ask, resetToasts, showToast, useToastStore } from "./store.ts";
import { Toasts } from "./Toasts.tsx";

beforeEach(() => resetToasts());
afterEach(() => cleanup());

describe("Toasts", () => {
  it("runs the action and dismisses the toast when its button is clicked", async () => {
    const run = vi.fn();
    render(<Toasts />);
    act(() => void showToast("error", "Couldn't move the card.", { label: "Retry", run }));
    expect(screen.getByRole("alert")).toHaveTextContent("Couldn't move the card.");
    await userEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(run).toHaveBeenCalledTimes(1);
    expect(useToastStore.getState().toasts).toEqual([]);
  });

  it("closes a toast with its Dismiss button", async () => {
    render(<Toasts />);
    act(() => void showToast("success", "Saved."));
    await userEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(useToastStore.getState().toasts).toEqual([]);
  });
});

function deferred() {
  let resolve!: () => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe("ConfirmDialog", () => {
  it("shows the request with Cancel, the other choice and the focused confirm button in that order", () => {
    render(<ConfirmDialog />);
    act(() =>
      ask({
        title: "Discard changes?",
        body: "Your edits will be lost.",
        confirmLabel: "Discard",
        danger: true,
        onConfirm: () => {},
        other: { label: "Save", onPick: () => {} },
      }),
    );
    expect(screen.getByRole("alertdialog")).toHaveTextContent("Discard changes?");
    // The dialog's own close button comes first, then the choices in their order.
    expect(screen.getAllByRole("button").map((b) => b.textContent || b.getAttribute("aria-label"))).toEqual(["Close", "Cancel", "Save", "Discard"]);
    expect(screen.getByRole("alertdialog")).toHaveAccessibleDescription("Your edits will be lost.");
    expect(screen.getByRole("button", { name: "Discard" })).toHaveFocus();
  });

  it("stays busy while the confirm runs, ignores Cancel meanwhile, then closes even when it fails", async () => {
    const work = deferred();
    const onCancel = vi.fn();
    render(<ConfirmDialog />);
    act(() => ask({ title: "Sign out?", body: "", confirmLabel: "Sign out", onConfirm: () => work.promise, onCancel }));
    await userEvent.click(screen.getByRole("button", { name: "Sign out" }));
    expect(screen.getByRole("button", { name: "Cancel" })).toBeDisabled();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onCancel).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onCancel).not.toHaveBeenCalled();
    await act(async () => work.reject(new Error("hub down")));
    expect(useToastStore.getState().confirm).toBeNull();
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
  });

  it.each([
    ["Cancel", async () => userEvent.click(screen.getByRole("button", { name: "Cancel" }))],
    ["Escape", async () => fireEvent.keyDown(window, { key: "Escape" })],
    ["a click on the backdrop", async () => fireEvent.mouseDown(screen.getByRole("alertdialog").parentElement!)],
    ["the Close button", async () => userEvent.click(screen.getByRole("button", { name: "Close" }))],
  ])("calls onCancel and closes on %s", async (_name, act_) => {
    const onCancel = vi.fn();
    const onConfirm = vi.fn();
    render(<ConfirmDialog />);
    act(() => ask({ title: "Leave?", body: "", confirmLabel: "Leave", onConfirm, onCancel }));
    await act_();
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(onConfirm).not.toHaveBeenCalled();
    expect(useToastStore.getState().confirm).toBeNull();
  });

  it("keeps Cancel and the confirm button off while the other choice runs, then closes", async () => {
    const work = deferred();
    const onCancel = vi.fn();
    render(<ConfirmDialog />);
    act(() => ask({ title: "Save?", body: "", confirmLabel: "Discard", onConfirm: () => {}, onCancel, other: { label: "Save", onPick: () => work.promise } }));
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(screen.getByRole("button", { name: "Cancel" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Save" })).toBeDisabled();
    fireEvent.mouseDown(screen.getByRole("alertdialog").parentElement!);
    expect(onCancel).not.toHaveBeenCalled();
    await act(async () => work.resolve());
    expect(useToastStore.getState().confirm).toBeNull();
  });

  it("starts a new request idle even when the one before it was still busy", async () => {
    const work = deferred();
    render(<ConfirmDialog />);
    act(() => ask({ title: "Sign out?", body: "", confirmLabel: "Sign out", onConfirm: () => work.promise }));
    await userEvent.click(screen.getByRole("button", { name: "Sign out" }));
    expect(screen.getByRole("button", { name: "Sign out" })).toBeDisabled();
    const onCancel = vi.fn();
    act(() => ask({ title: "Delete board?", body: "", confirmLabel: "Delete board", danger: true, onConfirm: () => {}, onCancel }));
    expect(screen.getByRole("button", { name: "Delete board" })).toBeEnabled();
    expect(screen.getByRole("button", { name: "Delete board" })).toHaveFocus();
    expect(screen.getByRole("button", { name: "Cancel" })).toBeEnabled();
    // The first request settling later leaves the new one open.
    await act(async () => work.resolve());
    expect(useToastStore.getState().confirm?.title).toBe("Delete board?");
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(onCancel).toHaveBeenCalledTimes(1);
  });

  it("answers Escape and its backdrop alone when it opens over another dialog", async () => {
    const closeForm = vi.fn();
    const onCancel = vi.fn();
    render(
      <>
        <Dialog open onClose={closeForm} title="Change email">
          <input aria-label="New email" />
        </Dialog>
        <ConfirmDialog />
      </>,
    );
    act(() => ask({ title: "Discard changes?", body: "", confirmLabel: "Discard", onConfirm: () => {}, onCancel }));
    await userEvent.keyboard("{Escape}");
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(closeForm).not.toHaveBeenCalled();
    expect(useToastStore.getState().confirm).toBeNull();

    act(() => ask({ title: "Discard changes?", body: "", confirmLabel: "Discard", onConfirm: () => {}, onCancel }));
    fireEvent.mouseDown(screen.getByRole("alertdialog").parentElement!);
    expect(onCancel).toHaveBeenCalledTimes(2);
    expect(closeForm).not.toHaveBeenCalled();

    // With the confirmation gone, Escape reaches the dialog underneath.
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    await userEvent.keyboard("{Escape}");
    expect(closeForm).toHaveBeenCalledTimes(1);
  });

  it("runs the other choice and closes", async () => {
    const onPick = vi.fn();
    render(<ConfirmDialog />);
    act(() => ask({ title: "Save?", body: "", confirmLabel: "Discard", onConfirm: () => {}, other: { label: "Save", onPick } }));
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(onPick).toHaveBeenCalledTimes(1);
    expect(useToastStore.getState().confirm).toBeNull();
  });
});
