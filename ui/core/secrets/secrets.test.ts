import { afterSecretWrites, busyBarToken, forgetMemorySecrets, hubToken, readSecret, writeSecret } from "./secrets";
import { secretHostDeps } from "./hostInvoke";

afterEach(() => {
  secretHostDeps.set({ invoke: null });
  forgetMemorySecrets();
});

describe("credential store, page side", () => {
  it("names only a hub's token (by its URL without trailing slashes) and the BUSY Bar token", async () => {
    const calls: Array<[string, unknown]> = [];
    secretHostDeps.set({
      invoke: async (command, args) => {
        calls.push([command, args]);
        return command === "secret_read" ? "tok" : null;
      },
    });
    await writeSecret(hubToken("https://hub.example//"), "t1");
    await writeSecret(busyBarToken, "");
    expect(await readSecret(hubToken(" https://hub.example "))).toBe("tok");
    expect(calls).toEqual([
      ["secret_write", { kind: "hub_token", hubUrl: "https://hub.example", value: "t1" }],
      ["secret_delete", { kind: "busy_bar_token", hubUrl: null }],
      ["secret_read", { kind: "hub_token", hubUrl: "https://hub.example" }],
    ]);
  });

  it("reads after the writes queued before it, in order", async () => {
    const order: string[] = [];
    let release!: () => void;
    secretHostDeps.set({
      invoke: async (command, args) => {
        if (command === "secret_write" && args?.value === "slow") await new Promise<void>((r) => (release = r));
        order.push(`${command}:${String(args?.value ?? "")}`);
        return "v";
      },
    });
    const first = writeSecret(busyBarToken, "slow");
    const second = writeSecret(busyBarToken, "fast");
    const read = readSecret(busyBarToken);
    await new Promise((r) => setTimeout(r, 0));
    expect(order).toEqual([]);
    release();
    await Promise.all([first, second, read, afterSecretWrites()]);
    expect(order).toEqual(["secret_write:slow", "secret_write:fast", "secret_read:"]);
  });

  it("answers null and false when the host fails, without throwing", async () => {
    secretHostDeps.set({ invoke: () => Promise.reject("The system keyring could not be read.") });
    expect(await readSecret(busyBarToken)).toBeNull();
    expect(await writeSecret(busyBarToken, "x")).toBe(false);
    expect(await writeSecret(busyBarToken, "y")).toBe(false);
  });

  it("keeps secrets in this window's memory only outside the desktop shell", async () => {
    expect(await writeSecret(hubToken("http://127.0.0.1:8000"), "t")).toBe(true);
    expect(await readSecret(hubToken("http://127.0.0.1:8000/"))).toBe("t");
    expect(await readSecret(hubToken("http://other"))).toBeNull();
    await writeSecret(hubToken("http://127.0.0.1:8000"), null);
    expect(await readSecret(hubToken("http://127.0.0.1:8000"))).toBeNull();
  });
});
