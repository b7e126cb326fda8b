// @vitest-environment jsdom
// A task's files against the stand-in hub over HTTP: a pasted PDF is added and a pasted screenshot
// that cannot be decoded here is not (its location could not be taken out); a type a card does not
// take is refused before sending; dragging files over the window lights the drop zone; a file is
// deleted after the question.
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, afterEach, beforeAll, beforeEach, expect, it } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import type { Board, Task } from "../../core/hub/records.ts";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useToastStore } from "../../core/toast/store.ts";
import { startStandInHub, type StandInHub } from "../test/standInHub.ts";
import { Attachments } from "./Attachments.tsx";

let hub: StandInHub;
let token: string;
let board: Board;
let T: string;

const call = async (method: string, path: string, body?: unknown) => {
  const answer = await fetch(hub.url + path, {
    method,
    headers: { "content-type": "application/json", accept: "application/json", authorization: `Bearer ${token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await answer.text();
  return text === "" ? null : JSON.parse(text);
};

beforeAll(async () => {
  hub = await startStandInHub();
}, 30_000);
afterAll(() => hub.close());

beforeEach(async () => {
  await fetch(`${hub.url}/__test/reset`, { method: "POST" });
  const seeded = await fetch(`${hub.url}/__test/seed`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ users: [{ name: "Ada Lovelace", email: "ada@example.com", password: "correct horse" }] }),
  }).then((r) => r.json());
  token = seeded.users[0].token;
  const connection = (await call("GET", "/api/connections")).data[0].id;
  board = (await call("POST", `/api/connections/${connection}/boards`, { name: "Launch" })).data;
  const made = (await call("POST", `/api/connections/${connection}/boards/${board.id}/tasks`, { title: "Poster" })).data;
  T = `/api/connections/${connection}/boards/${board.id}/tasks/${made.id}`;
  queryClient.clear();
  useToastStore.setState({ toasts: [] } as never);
  useUiStore.setState({ confirm: null } as never);
  configureHub({ getAuth: () => ({ hubUrl: hub.url, token }), fetch: withMultipart });
});

afterEach(() => {
  cleanup();
  resetHub();
});

const bytesOf = (blob: Blob) =>
  new Promise<Uint8Array>((done, fail) => {
    const reader = new FileReader();
    reader.onload = () => done(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => fail(reader.error);
    reader.readAsArrayBuffer(blob);
  });

/** The page's form written out as multipart bytes: the test window's forms are not the fetch's own. */
async function withMultipart(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  if (!(init?.body instanceof FormData)) return fetch(input, init);
  const boundary = `----vantle${Math.random().toString(16).slice(2)}`;
  const parts: Uint8Array[] = [];
  const text = (t: string) => new TextEncoder().encode(t);
  for (const [name, value] of init.body.entries()) {
    if (typeof value === "string") {
      parts.push(text(`--${boundary}\r\ncontent-disposition: form-data; name="${name}"\r\n\r\n${value}\r\n`));
    } else {
      parts.push(
        text(
          `--${boundary}\r\ncontent-disposition: form-data; name="${name}"; filename="${(value as File).name}"\r\ncontent-type: ${value.type || "application/octet-stream"}\r\n\r\n`,
        ),
      );
      parts.push(await bytesOf(value), text("\r\n"));
    }
  }
  parts.push(text(`--${boundary}--\r\n`));
  const body = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    body.set(p, at);
    at += p.length;
  }
  const headers = new Headers(init.headers);
  headers.set("content-type", `multipart/form-data; boundary=${boundary}`);
  return fetch(input, { ...init, body, headers });
}

/** The tray's section over the task as the hub answers it now. */
async function show() {
  const task: Task = (await call("GET", T)).data;
  return render(
    <QueryClientProvider client={queryClient}>
      <Attachments board={board} task={task} />
    </QueryClientProvider>,
  );
}
const toasts = () => useToastStore.getState().toasts.map((t) => t.message);

function paste(files: File[]) {
  const event = new Event("paste", { bubbles: true, cancelable: true });
  Object.defineProperty(event, "clipboardData", { value: { files } });
  act(() => void window.dispatchEvent(event));
}

it("adds a pasted PDF and refuses a pasted screenshot whose location can't be taken out", async () => {
  await show();
  expect(screen.getByText("Paste a screenshot, drop a photo or file here, or browse. Photos are shrunk and their location taken out.")).toBeInTheDocument();
  paste([
    new File(["%PDF-1.4\n"], "brief.pdf", { type: "application/pdf" }),
    new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], "image.png", { type: "image/png" }),
  ]);
  await waitFor(() => expect(toasts()).toHaveLength(2), { timeout: 5000 });
  expect(toasts()[0]).toBe("Added “brief.pdf” to the card.");
  expect(toasts()[1]).toMatch(
    /^“Screenshot \d{4}-\d\d-\d\d at \d\d\.\d\d\.\d\d\.png” was not added: This photo couldn’t be read, so its location couldn’t be taken out\.$/,
  );
  expect((await call("GET", T)).data.attachments.map((a: { title: string }) => a.title)).toEqual(["brief.pdf"]);
});

it("refuses a type a card does not take before sending it", async () => {
  await show();
  await userEvent.upload(screen.getByLabelText("Browse"), new File(["zip"], "notes.zip", { type: "application/zip" }));
  await waitFor(() =>
    expect(toasts()).toEqual(["“notes.zip” was not added: Vantle cards take photos, PDFs, documents, and short videos or recordings, not .zip files."]),
  );
  expect((await call("GET", T)).data.attachments).toEqual([]);
});

it("lights the drop zone while files are dragged over the window", async () => {
  await show();
  const dragged = { types: ["Files"], files: [] };
  fireEvent(window, Object.assign(new Event("dragenter", { bubbles: true }), { dataTransfer: dragged }));
  expect(screen.getByText("Drop to add to the card")).toBeInTheDocument();
  fireEvent(window, Object.assign(new Event("dragleave", { bubbles: true }), { dataTransfer: dragged }));
  expect(screen.queryByText("Drop to add to the card")).toBeNull();
});

it("deletes a file after the question", async () => {
  const [, , , connection, , boardId, , taskId] = T.split("/");
  await call("POST", `/__test/files/${connection}/${boardId}/${taskId}`, { title: "notes.txt", base64: btoa("text") });
  await show();
  expect(screen.getByText("notes.txt")).toBeInTheDocument();
  expect(screen.getByText("4 B")).toBeInTheDocument();
  await userEvent.click(screen.getByRole("button", { name: "Delete “notes.txt”" }));
  const ask = useUiStore.getState().confirm!;
  expect(ask).toMatchObject({
    title: "Take “notes.txt” off the card?",
    body: "It is deleted from Vantle for everyone who can see the card.",
    confirmLabel: "Delete file",
    danger: true,
  });
  await ask.onConfirm();
  expect((await call("GET", T)).data.attachments).toEqual([]);
});
