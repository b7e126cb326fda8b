// @vitest-environment jsdom
// The sign-in screen, the code boxes and the hub switch as a user meets them, against a recording
// hub answered by a fetch stand-in.
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { queryClient } from "../../core/cache/queryClient.ts";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import type { FetchLike } from "../../core/hub/transport.ts";
import { secretHostDeps } from "../../core/secrets/hostInvoke.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { resetToasts, useToastStore } from "../../core/toast/store.ts";
import { CodeInput } from "./CodeInput.tsx";
import { SignInScreen } from "./SignInScreen.tsx";
import { switchHub } from "./hubSwitch.ts";

type Call = { url: string; method: string; body: unknown };
let calls: Call[];
let answer: (call: Call) => Response | Promise<Response>;

const fetchStandIn: FetchLike = async (input, init) => {
  const call = { url: String(input), method: init.method ?? "GET", body: init.body ? JSON.parse(String(init.body)) : undefined };
  calls.push(call);
  return answer(call);
};

const modeAnswer = (mode: string) => (call: Call) =>
  call.url.endsWith("/auth/registration") ? Response.json({ mode }) : Response.json({ message: "nope" }, { status: 500 });

beforeEach(() => {
  calls = [];
  answer = modeAnswer("open");
  localStorage.clear();
  queryClient.clear();
  resetToasts();
  configureHub({ fetch: fetchStandIn });
  useAuthStore.setState({ hubUrl: "http://127.0.0.1:8000", token: null, user: null, revealHub: false, mustVerify: false });
});

afterEach(() => {
  cleanup();
  resetHub();
  secretHostDeps.set({ invoke: null });
});

function renderSignIn() {
  return render(
    <QueryClientProvider client={queryClient}>
      <SignInScreen />
    </QueryClientProvider>,
  );
}

describe("SignInScreen", () => {
  it("shows every failing check, focuses the first in field order, and sends nothing", async () => {
    answer = modeAnswer("invite");
    renderSignIn();
    await userEvent.click(screen.getByRole("radio", { name: "Create account" }));
    await screen.findByLabelText("Invite code");
    await userEvent.click(screen.getByRole("button", { name: "Create account" }));
    expect(screen.getByText("Enter your name.")).toBeInTheDocument();
    expect(screen.getByText("Enter your invite code.")).toBeInTheDocument();
    expect(screen.getByText("Enter your email.")).toBeInTheDocument();
    expect(screen.getByText("Enter your password.")).toBeInTheDocument();
    expect(screen.getByLabelText("Name")).toHaveFocus();
    expect(calls.filter((c) => c.method === "POST")).toEqual([]);
  });

  it("focuses the e-mail when only the e-mail is wrong", async () => {
    renderSignIn();
    await userEvent.type(screen.getByLabelText("Email"), "ada@nowhere");
    await userEvent.type(screen.getByLabelText("Password"), "pw");
    await userEvent.click(screen.getByRole("button", { name: "Sign in" }));
    expect(screen.getByText("That doesn’t look like an email address.")).toBeInTheDocument();
    expect(screen.getByLabelText("Email")).toHaveFocus();
  });

  it("offers no account creation on a closed hub, even when it was chosen first", async () => {
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    answer = async (call) => {
      await held;
      return modeAnswer("closed")(call);
    };
    renderSignIn();
    await userEvent.click(screen.getByRole("radio", { name: "Create account" }));
    expect(screen.getByLabelText("Name")).toBeInTheDocument();
    await act(async () => release());
    expect(await screen.findByText("This hub isn’t accepting new accounts.")).toBeInTheDocument();
    expect(screen.queryByRole("radio", { name: "Create account" })).toBeNull();
    expect(screen.queryByLabelText("Name")).toBeNull();
  });

  it("asks a hub typed just before Create account for its own rules before sending", async () => {
    useAuthStore.setState({ revealHub: true });
    answer = (call) => (call.url.startsWith("http://invites.test") ? modeAnswer("invite")(call) : modeAnswer("open")(call));
    renderSignIn();
    await userEvent.click(screen.getByRole("radio", { name: "Create account" }));
    await userEvent.type(screen.getByLabelText("Name"), "Ada");
    await userEvent.type(screen.getByLabelText("Email"), "ada@example.com");
    await userEvent.type(screen.getByLabelText("Password"), "analytical-1843");
    const hub = screen.getByLabelText("Hub URL");
    await userEvent.clear(hub);
    await userEvent.type(hub, "http://invites.test");
    await userEvent.click(screen.getByRole("button", { name: "Create account" }));
    expect(await screen.findByText("Enter your invite code.")).toBeInTheDocument();
    expect(calls.filter((c) => c.method === "POST")).toEqual([]);
    expect(calls.some((c) => c.url === "http://invites.test/api/auth/registration")).toBe(true);
  });

  it("waits for the typed hub's rules when they are still on their way at Create account", async () => {
    useAuthStore.setState({ revealHub: true });
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    answer = async (call) => {
      if (!call.url.startsWith("http://invites.test")) return modeAnswer("open")(call);
      await held;
      return modeAnswer("invite")(call);
    };
    renderSignIn();
    await userEvent.click(screen.getByRole("radio", { name: "Create account" }));
    await userEvent.type(screen.getByLabelText("Name"), "Ada");
    await userEvent.type(screen.getByLabelText("Email"), "ada@example.com");
    await userEvent.type(screen.getByLabelText("Password"), "analytical-1843");
    const hub = screen.getByLabelText("Hub URL");
    await userEvent.clear(hub);
    await userEvent.type(hub, "http://invites.test");
    // The typed hub has settled and its rules are asked for, but not yet answered.
    await waitFor(() => expect(calls.some((c) => c.url === "http://invites.test/api/auth/registration")).toBe(true));
    await userEvent.click(screen.getByRole("button", { name: "Create account" }));
    await act(async () => release());
    expect(await screen.findByText("Enter your invite code.")).toBeInTheDocument();
    expect(calls.filter((c) => c.method === "POST")).toEqual([]);
  });

  it("formats the invite code as it is typed", async () => {
    answer = modeAnswer("invite");
    renderSignIn();
    await userEvent.click(screen.getByRole("radio", { name: "Create account" }));
    const field = await screen.findByLabelText("Invite code");
    await userEvent.type(field, "abcde fghij");
    expect(field).toHaveValue("ABCDE-FGHIJ");
  });

  it("signs in with the trimmed e-mail and the device name, and keeps the answered account", async () => {
    answer = (call) =>
      call.url.endsWith("/auth/login")
        ? Response.json({ token: "t-1", user: { id: 7, name: "Ada", email: "ada@example.com", email_verified_at: null, settings: { theme: "light" } } })
        : modeAnswer("open")(call);
    renderSignIn();
    await userEvent.type(screen.getByLabelText("Email"), "  ada@example.com ");
    await userEvent.type(screen.getByLabelText("Password"), "secret-pw");
    await userEvent.click(screen.getByRole("button", { name: "Sign in" }));
    await waitFor(() => expect(useAuthStore.getState().token).toBe("t-1"));
    const login = calls.find((c) => c.url.endsWith("/auth/login"))!;
    expect(login.body).toEqual({ email: "ada@example.com", password: "secret-pw", device_name: "Vantle Desktop (Linux)" });
    expect(useAuthStore.getState().user).toMatchObject({ id: 7 });
    expect(document.documentElement.dataset.theme).toBe("light");
  });

  it("puts the hub's field messages under their fields", async () => {
    answer = (call) =>
      call.url.endsWith("/auth/login")
        ? Response.json(
            { message: "These credentials do not match our records.", errors: { email: ["These credentials do not match our records."] } },
            { status: 422 },
          )
        : modeAnswer("open")(call);
    renderSignIn();
    await userEvent.type(screen.getByLabelText("Email"), "ada@example.com");
    await userEvent.type(screen.getByLabelText("Password"), "wrong-pw");
    await userEvent.click(screen.getByRole("button", { name: "Sign in" }));
    expect(await screen.findByText("These credentials do not match our records.")).toBeInTheDocument();
    expect(screen.getByLabelText("Email")).toHaveFocus();
  });

  it("says which hub it cannot reach when the hub field is hidden", async () => {
    answer = (call) => {
      if (call.url.endsWith("/auth/login")) throw new TypeError("Failed to fetch");
      return modeAnswer("open")(call);
    };
    renderSignIn();
    await userEvent.type(screen.getByLabelText("Email"), "ada@example.com");
    await userEvent.type(screen.getByLabelText("Password"), "secret-pw");
    await userEvent.click(screen.getByRole("button", { name: "Sign in" }));
    expect(await screen.findByText("Can’t reach a hub at http://127.0.0.1:8000. Check the URL and that the hub is running.")).toBeInTheDocument();
  });
});

describe("resetting a password", () => {
  it("sends the code, then signs in with six digits once the new password is long enough", async () => {
    answer = (call) => {
      if (call.url.endsWith("/auth/forgot")) return new Response(null, { status: 204 });
      if (call.url.endsWith("/auth/reset"))
        return Response.json({ token: "t-9", user: { id: 9, name: "Ada", email: "ada@example.com", email_verified_at: "x", settings: {} } });
      return modeAnswer("open")(call);
    };
    renderSignIn();
    await userEvent.type(screen.getByLabelText("Email"), "ada@example.com");
    await userEvent.click(screen.getByRole("button", { name: "Forgot password?" }));
    await userEvent.click(screen.getByRole("button", { name: "Send code" }));
    expect(await screen.findByText("If ada@example.com has an account, we’ve sent a 6-digit code. Enter it with a new password.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /Send again in \d+s/ })).toBeDisabled();

    await userEvent.type(screen.getByLabelText("New password"), "brand-new-pw");
    paste(boxes()[0], "123456");
    await waitFor(() => expect(useAuthStore.getState().token).toBe("t-9"));
    expect(calls.find((c) => c.url.endsWith("/auth/reset"))!.body).toEqual({
      email: "ada@example.com",
      code: "123456",
      password: "brand-new-pw",
      device_name: "Vantle Desktop (Linux)",
    });
  });

  it("moves to the password when the code is complete first, and empties the code the hub refuses", async () => {
    answer = (call) => {
      if (call.url.endsWith("/auth/forgot")) return new Response(null, { status: 204 });
      if (call.url.endsWith("/auth/reset"))
        return Response.json({ message: "That code is wrong or has expired.", errors: { code: ["That code is wrong or has expired."] } }, { status: 422 });
      return modeAnswer("open")(call);
    };
    renderSignIn();
    await userEvent.type(screen.getByLabelText("Email"), "ada@example.com");
    await userEvent.click(screen.getByRole("button", { name: "Forgot password?" }));
    await userEvent.click(screen.getByRole("button", { name: "Send code" }));
    await screen.findByLabelText("New password");
    paste(boxes()[0], "654321");
    expect(screen.getByLabelText("New password")).toHaveFocus();
    await userEvent.type(screen.getByLabelText("New password"), "short");
    await userEvent.click(screen.getByRole("button", { name: "Set password and sign in" }));
    expect(screen.getByText("Use at least 8 characters.")).toBeInTheDocument();
    await userEvent.type(screen.getByLabelText("New password"), "-but-longer");
    await userEvent.click(screen.getByRole("button", { name: "Set password and sign in" }));
    expect(await screen.findByText("That code is wrong or has expired.")).toBeInTheDocument();
    expect(
      boxes()
        .map((b) => b.value)
        .join(""),
    ).toBe("");
    expect(useAuthStore.getState().token).toBeNull();
  });
});

describe("asking for a new reset code", () => {
  afterEach(() => vi.useRealTimers());

  const failures: Array<{ name: string; fail: () => Response; text: string }> = [
    {
      name: "an unreachable hub",
      fail: () => {
        throw new TypeError("Failed to fetch");
      },
      text: "Can’t reach a hub at http://127.0.0.1:8000. Check the URL and that the hub is running.",
    },
    {
      name: "too many tries",
      fail: () => Response.json({ message: "Too Many Attempts." }, { status: 429, headers: { "Retry-After": "60" } }),
      text: "Too many tries. Wait a minute and try again.",
    },
    {
      name: "a refused address",
      fail: () => Response.json({ message: "Invalid.", errors: { email: ["We can’t send mail to that address."] } }, { status: 422 }),
      text: "We can’t send mail to that address.",
    },
  ];

  it.each(failures)("shows why it failed after $name and starts no cooldown", async ({ fail, text }) => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let forgotCalls = 0;
    answer = (call) => {
      if (call.url.endsWith("/auth/forgot")) return ++forgotCalls === 1 ? new Response(null, { status: 204 }) : fail();
      return modeAnswer("open")(call);
    };
    renderSignIn();
    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
    await user.type(screen.getByLabelText("Email"), "ada@example.com");
    await user.click(screen.getByRole("button", { name: "Forgot password?" }));
    await user.click(screen.getByRole("button", { name: "Send code" }));
    await screen.findByLabelText("New password");
    await act(() => vi.advanceTimersByTimeAsync(30_000));

    await user.click(screen.getByRole("button", { name: "Send a new code" }));
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(forgotCalls).toBe(2);
    expect(screen.getByRole("button", { name: "Send a new code" })).toBeEnabled();
  });

  it("clears the shown failure when a later try goes through, and then waits out the cooldown", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const forgotAnswers = [204, 500, 204];
    answer = (call) => {
      if (call.url.endsWith("/auth/forgot")) {
        const status = forgotAnswers.shift()!;
        return status === 204 ? new Response(null, { status }) : Response.json({ message: "Mail is down." }, { status });
      }
      return modeAnswer("open")(call);
    };
    renderSignIn();
    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
    await user.type(screen.getByLabelText("Email"), "ada@example.com");
    await user.click(screen.getByRole("button", { name: "Forgot password?" }));
    await user.click(screen.getByRole("button", { name: "Send code" }));
    await screen.findByLabelText("New password");
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    await user.click(screen.getByRole("button", { name: "Send a new code" }));
    expect(await screen.findByText("Mail is down.")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Send a new code" }));
    await waitFor(() => expect(screen.getByRole("button", { name: /Send again in \d+s/ })).toBeDisabled());
    expect(screen.queryByText("Mail is down.")).toBeNull();
    expect(forgotAnswers).toEqual([]);
  });
});

function Code({ onComplete }: { onComplete: (code: string) => void }) {
  const [value, setValue] = useState("");
  return <CodeInput value={value} onChange={setValue} onComplete={onComplete} />;
}

const boxes = () => Array.from({ length: 6 }, (_, i) => screen.getByLabelText(`Digit ${i + 1} of 6`) as HTMLInputElement);
const paste = (box: HTMLElement, text: string) => fireEvent.paste(box, { clipboardData: { getData: () => text } });

describe("CodeInput", () => {
  it("completes at once when six digits with spaces are pasted into the first box", () => {
    const complete = vi.fn();
    render(<Code onComplete={complete} />);
    paste(boxes()[0], "12 34 56");
    expect(
      boxes()
        .map((b) => b.value)
        .join(""),
    ).toBe("123456");
    expect(complete).toHaveBeenCalledExactlyOnceWith("123456");
  });

  it("fills the first three boxes from three pasted digits and moves on", () => {
    const complete = vi.fn();
    render(<Code onComplete={complete} />);
    paste(boxes()[0], "987");
    expect(boxes().map((b) => b.value)).toEqual(["9", "8", "7", "", "", ""]);
    expect(boxes()[3]).toHaveFocus();
    expect(complete).not.toHaveBeenCalled();
  });

  it("types from the box after the last digit, and Backspace on an empty box takes the digit before", async () => {
    const complete = vi.fn();
    render(<Code onComplete={complete} />);
    await userEvent.click(boxes()[4]);
    await userEvent.keyboard("4x2");
    expect(boxes().map((b) => b.value)).toEqual(["4", "2", "", "", "", ""]);
    expect(boxes()[2]).toHaveFocus();
    await userEvent.keyboard("{Backspace}");
    expect(boxes().map((b) => b.value)).toEqual(["4", "", "", "", "", ""]);
    expect(boxes()[1]).toHaveFocus();
    await userEvent.keyboard("{ArrowLeft}");
    expect(boxes()[0]).toHaveFocus();
    await userEvent.keyboard("99999");
    await userEvent.keyboard("1");
    expect(complete).toHaveBeenCalledExactlyOnceWith("999991");
  });
});

describe("switching the hub", () => {
  it("signs out of the old hub, revokes and deletes its token, then changes the hub", async () => {
    const secrets: Array<{ command: string; hubUrl: unknown }> = [];
    secretHostDeps.set({
      invoke: async (command, args = {}) => {
        secrets.push({ command, hubUrl: args.hubUrl });
        return null;
      },
    });
    answer = () => new Response(null, { status: 204 });
    configureHub({
      fetch: fetchStandIn,
      getAuth: () => ({ hubUrl: useAuthStore.getState().hubUrl, token: useAuthStore.getState().token }),
      signOut: () => useAuthStore.getState().signOut(),
    });
    useAuthStore.setState({ hubUrl: "https://old.example", token: "old-token", user: { id: 1 } });

    switchHub("new.example/");

    const auth = useAuthStore.getState();
    expect(auth).toMatchObject({ hubUrl: "https://new.example", token: null, user: null });
    await waitFor(() => expect(calls.some((c) => c.url === "https://old.example/api/auth/logout")).toBe(true));
    await waitFor(() => expect(secrets).toContainEqual({ command: "secret_delete", hubUrl: "https://old.example" }));
    expect(secrets.some((s) => s.hubUrl === "https://new.example")).toBe(false);
    expect(useToastStore.getState().toasts.map((t) => t.message)).toEqual(["Hub changed — sign in to continue."]);
  });
});
