// @vitest-environment jsdom
// The Notes picker inside the desktop shell (the host stood in for): a note that cannot be read is
// told in the dialog, which stays open; a picked note is handed on once the dialog has closed, and a
// failure of that import is told in a toast with its reason.
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, afterEach, beforeAll, beforeEach, expect, it, vi } from "vitest";
import { fakeRuntime, type FakeRuntime } from "../../core/bridge/test/fakeRuntime";

type Modules = {
  picker: typeof import("./NotesPicker.tsx");
  toasts: typeof import("../../core/toast/store.ts");
  cache: typeof import("../../core/cache/queryClient.ts");
  query: typeof import("@tanstack/react-query");
};

let host: FakeRuntime;
let m: Modules;
const plan = { id: "Work/Plan.html", title: " Plan ", folder: "Work", modified_at: null };

beforeAll(async () => {
  host = fakeRuntime();
  (window as unknown as { __VANTLE__?: unknown }).__VANTLE__ = host;
  vi.resetModules();
  const [picker, toasts, cache, query] = await Promise.all([
    import("./NotesPicker.tsx"),
    import("../../core/toast/store.ts"),
    import("../../core/cache/queryClient.ts"),
    import("@tanstack/react-query"),
  ]);
  m = { picker, toasts, cache, query };
});
afterAll(() => {
  delete (window as unknown as { __VANTLE__?: unknown }).__VANTLE__;
});
beforeEach(() => {
  m.cache.queryClient.clear();
  m.toasts.resetToasts();
  m.toasts.keepToastsUntilDismissed();
  host.answer("apple_notes", () => [plan]);
});
afterEach(() => cleanup());

function show(onPick: (note: { title: string; html: string }) => void | Promise<void>) {
  const onClose = vi.fn();
  render(
    <m.query.QueryClientProvider client={m.cache.queryClient}>
      <m.picker.NotesPicker open onClose={onClose} onPick={onPick} />
    </m.query.QueryClientProvider>,
  );
  return onClose;
}

const pickPlan = async () => userEvent.click(await screen.findByRole("button", { name: /Plan/ }));
const errors = () =>
  m.toasts.useToastStore
    .getState()
    .toasts.filter((t) => t.kind === "error")
    .map((t) => t.message);

it.each([
  ["a rejected import", async () => Promise.reject(new Error("The board was removed.")), "The board was removed."],
  [
    "an import that throws at once",
    () => {
      throw new RangeError("Maximum call stack size exceeded");
    },
    "Maximum call stack size exceeded",
  ],
])("tells %s in a toast with its reason once the picker has closed", async (_case, onPick, reason) => {
  host.answer("apple_note", () => ({ ...plan, html: "<p>x</p>" }));
  const onClose = show(onPick);
  await pickPlan();
  await waitFor(() => expect(errors()).toEqual([`Couldn’t import “Plan”: ${reason}`]));
  expect(onClose).toHaveBeenCalled();
});

it("hands the read note on, and shows nothing when the import goes well", async () => {
  host.answer("apple_note", () => ({ ...plan, html: "<p>x</p>" }));
  const onPick = vi.fn();
  const onClose = show(onPick);
  await pickPlan();
  await waitFor(() => expect(onPick).toHaveBeenCalledWith({ ...plan, html: "<p>x</p>" }));
  expect(onClose).toHaveBeenCalled();
  expect(errors()).toEqual([]);
});

it("tells a note that cannot be read in the dialog, which stays open", async () => {
  host.answer("apple_note", () => {
    throw { code: "failed", message: "Notes: “Plan” is larger than 64 MB, so it was not read." };
  });
  const onPick = vi.fn();
  const onClose = show(onPick);
  await pickPlan();
  expect(await screen.findByText("Notes: “Plan” is larger than 64 MB, so it was not read.")).toBeInTheDocument();
  expect(screen.getByText("Couldn’t read Notes")).toBeInTheDocument();
  expect(onPick).not.toHaveBeenCalled();
  expect(onClose).not.toHaveBeenCalled();
  expect(errors()).toEqual([]);
});

it("with no notes, says where this build reads them from", async () => {
  host.answer("apple_notes", () => []);
  host.answer("apple_status", () => ({ available: true, reminders: "granted", calendar: "granted", access_file: "/home/ada/store/access.json" }));
  show(() => {});
  expect(
    await screen.findByText(
      "No notes yet. Notes are read from /home/ada/store/notes, or the folder VANTLE_NOTES_FOLDER names: each .html file is a note, titled by its name, and each folder in it a Notes folder.",
    ),
  ).toBeInTheDocument();
});
