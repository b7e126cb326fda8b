import { QueryClient, QueryObserver } from "@tanstack/react-query";
import { HubError, HubUnreachableError } from "../hub/errors";
import { resetToasts, useToastStore } from "../toast/store";
import { optimisticWrite, type WriteSpec } from "./optimisticWrite";
import { cachePatch, holdCachePatches } from "./patches";
import { createQueryClient } from "./queryClient";
import { isRetryable, withRetry } from "./retry";
import { isWriteInFlight, runIfFree, useWriteKeysStore, withWriteKeys, writeKeysDeps } from "./writeKeys";

type Card = { id: string; column_id: string };
const LIST = ["tasks", 1, "b"] as const;

function deferred<T = unknown>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const moveCard = (id: string, column: string) => cachePatch<Card[]>(LIST, (old) => old?.map((c) => (c.id === id ? { ...c, column_id: column } : c)));

let qc: QueryClient;
beforeEach(() => {
  vi.useFakeTimers();
  qc = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
  resetToasts();
  useWriteKeysStore.setState({ keys: {} });
});
afterEach(() => {
  qc.clear();
  vi.useRealTimers();
});

const toasts = () => useToastStore.getState().toasts;

describe("the gate", () => {
  it("lets two writes run at once and admits the waiting ones in arrival order", async () => {
    const runs = [deferred(), deferred(), deferred(), deferred()];
    const started: number[] = [];
    const results = runs.map((d, i) =>
      withRetry(() => {
        started.push(i);
        return d.promise;
      }),
    );
    await vi.advanceTimersByTimeAsync(0);
    expect(started).toEqual([0, 1]);
    runs[1]!.resolve("b");
    await vi.advanceTimersByTimeAsync(0);
    expect(started).toEqual([0, 1, 2]);
    runs[0]!.resolve("a");
    await vi.advanceTimersByTimeAsync(0);
    expect(started).toEqual([0, 1, 2, 3]);
    runs[2]!.resolve("c");
    runs[3]!.resolve("d");
    expect(await Promise.all(results)).toEqual(["a", "b", "c", "d"]);
  });

  it("retries 503, 503 and succeeds after exactly 800 ms and 2000 ms", async () => {
    const run = vi
      .fn<() => Promise<string>>()
      .mockRejectedValueOnce(new HubError(503, {}))
      .mockRejectedValueOnce(new HubError(503, {}))
      .mockResolvedValueOnce("done");
    const result = optimisticWrite({ key: "k", qc, run });
    await vi.advanceTimersByTimeAsync(0);
    expect(run).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(799);
    expect(run).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(run).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1999);
    expect(run).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(await result).toEqual({ status: "ok", value: "done" });
    expect(run).toHaveBeenCalledTimes(3);
  });

  it("never makes a fourth attempt", async () => {
    const run = vi.fn(() => Promise.reject(new HubError(504, {})));
    const result = withRetry(run);
    const settled = expect(result).rejects.toMatchObject({ status: 504 });
    await vi.advanceTimersByTimeAsync(10_000);
    await settled;
    expect(run).toHaveBeenCalledTimes(3);
  });

  it.each([
    ["a 500", new HubError(500, {}), 1],
    ["a 422", new HubError(422, {}), 1],
    ["a time-out (the hub may have made it already)", new HubUnreachableError("The hub at x didn't respond in time."), 1],
    ["a bug's TypeError", new TypeError("x is undefined"), 1],
    ["a refused connection", new HubUnreachableError("Failed to fetch", { cause: new TypeError("Failed to fetch") }), 3],
    ["a 502", new HubError(502, {}), 3],
  ])("%s: tried as often as the rule says", async (_name, error, tries) => {
    const run = vi.fn(() => Promise.reject(error));
    const settled = expect(withRetry(run)).rejects.toBe(error);
    await vi.advanceTimersByTimeAsync(10_000);
    await settled;
    expect(run).toHaveBeenCalledTimes(tries);
  });

  it("holds no retries when asked not to", async () => {
    const run = vi.fn(() => Promise.reject(new HubError(503, {})));
    await expect(withRetry(run, { retry: false })).rejects.toBeInstanceOf(HubError);
    expect(run).toHaveBeenCalledTimes(1);
  });

  it.each([
    [new HubError(503, {}), true],
    [new HubError(500, {}), false],
    [new HubUnreachableError("down"), true],
    [new Error("x"), false],
  ])("isRetryable(%s) is %s", (error, expected) => {
    expect(isRetryable(error)).toBe(expected);
  });
});

describe("optimisticWrite", () => {
  it("skips a write whose key is in flight and sends nothing; runs it with lock false", async () => {
    const first = deferred();
    const a = optimisticWrite({ key: "task:1:b:t", qc, run: () => first.promise });
    await vi.advanceTimersByTimeAsync(0);
    const second = vi.fn(() => Promise.resolve(2));
    expect(await optimisticWrite({ key: "task:1:b:t", qc, run: second })).toEqual({ status: "skipped" });
    expect(second).not.toHaveBeenCalled();
    expect(await optimisticWrite({ key: "task:1:b:t", qc, run: second, lock: false })).toEqual({ status: "ok", value: 2 });
    first.resolve(1);
    expect(await a).toEqual({ status: "ok", value: 1 });
    expect(isWriteInFlight("task:1:b:t")).toBe(false);
  });

  it("shows the card moved in a list fetched while the move is written, and puts the old list back when it fails", async () => {
    const before: Card[] = [
      { id: "1", column_id: "todo" },
      { id: "2", column_id: "todo" },
    ];
    let hub: Card[] = before;
    const queryFn = vi.fn(async () => hub);
    await qc.fetchQuery({ queryKey: LIST, queryFn });
    const shown = qc.getQueryData(LIST);

    const run = deferred();
    const send = vi
      .fn<() => Promise<unknown>>()
      .mockImplementationOnce(() => run.promise)
      .mockResolvedValueOnce("moved");
    const write: WriteSpec<unknown> = {
      key: "task:1:b:1",
      qc,
      patches: [moveCard("1", "doing")],
      run: send,
      failure: "Couldn't move the card",
    };
    const result = optimisticWrite(write);
    await vi.advanceTimersByTimeAsync(0);
    expect(qc.getQueryData<Card[]>(LIST)![0]!.column_id).toBe("doing");

    hub = [...before, { id: "3", column_id: "todo" }];
    await qc.refetchQueries({ queryKey: LIST });
    expect(qc.getQueryData<Card[]>(LIST)!.map((c) => c.column_id)).toEqual(["doing", "todo", "todo"]);

    run.reject(new HubError(500, { message: "Column is locked." }));
    expect(await result).toMatchObject({ status: "failed" });
    expect(qc.getQueryData(LIST)).toEqual(shown);
    expect(qc.getQueryState(LIST)!.isInvalidated).toBe(true);
    expect(toasts()).toHaveLength(1);
    expect(toasts()[0]).toMatchObject({ kind: "error", message: "Couldn't move the card: Column is locked." });

    toasts()[0]!.action!.run();
    await vi.advanceTimersByTimeAsync(0);
    expect(send).toHaveBeenCalledTimes(2);
    expect(qc.getQueryData<Card[]>(LIST)![0]!.column_id).toBe("doing");
    expect(toasts()).toHaveLength(1);
  });

  it.each([
    ["no failure text: the bare error text", undefined, "Nope."],
    ["a function: its whole text", (e: unknown) => `Lost: ${(e as Error).message}`, "Lost: Nope."],
  ])("toast text with %s", async (_name, failure, text) => {
    await optimisticWrite({ key: "k", qc, run: () => Promise.reject(new HubError(400, { message: "Nope." })), failure });
    expect(toasts().map((t) => t.message)).toEqual([text]);
  });

  it("offers no Retry when asked not to, and no toast at all with failure false", async () => {
    const onError = vi.fn();
    await optimisticWrite({ key: "k", qc, run: () => Promise.reject(new Error("x")), retry: false, onError });
    expect(toasts()[0]!.action).toBeUndefined();
    expect(onError).toHaveBeenCalledTimes(1);
    resetToasts();
    await optimisticWrite({ key: "k", qc, run: () => Promise.reject(new Error("x")), failure: false });
    expect(toasts()).toEqual([]);
  });

  it.each([
    [
      "a patch that throws",
      {
        patches: [
          cachePatch(LIST, () => {
            throw new Error("bad patch");
          }),
        ],
      },
      "failed",
    ],
    [
      "an onSuccess that throws",
      {
        patches: [moveCard("1", "done")],
        onSuccess: () => {
          throw new Error("bad follow-up");
        },
      },
      "ok",
    ],
  ])("releases its patches and its key after %s", async (_name, extra, status) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let hub: Card[] = [{ id: "1", column_id: "todo" }];
    await qc.fetchQuery({ queryKey: LIST, queryFn: async () => hub });
    const run = vi.fn(() => Promise.resolve("ok"));
    const result = await optimisticWrite({ key: "task:x", qc, run, ...(extra as Partial<WriteSpec<string>>) });
    expect(result.status).toBe(status);
    expect(isWriteInFlight("task:x")).toBe(false);
    hub = [{ id: "1", column_id: "later" }];
    await qc.refetchQueries({ queryKey: LIST });
    expect(qc.getQueryData(LIST)).toEqual([{ id: "1", column_id: "later" }]);
  });

  it("keeps another write's patch on the same list when one write fails", async () => {
    await qc.fetchQuery({
      queryKey: LIST,
      queryFn: async () => [
        { id: "1", column_id: "todo" },
        { id: "2", column_id: "todo" },
      ],
    });
    const slow = deferred();
    const failing = deferred();
    const failed = optimisticWrite({ key: "task:1", qc, patches: [moveCard("1", "doing")], run: () => failing.promise });
    await vi.advanceTimersByTimeAsync(0);
    const other = optimisticWrite({ key: "task:2", qc, patches: [moveCard("2", "done")], run: () => slow.promise });
    await vi.advanceTimersByTimeAsync(0);
    expect(qc.getQueryData<Card[]>(LIST)!.map((c) => c.column_id)).toEqual(["doing", "done"]);
    failing.reject(new HubError(500, {}));
    await failed;
    expect(qc.getQueryData<Card[]>(LIST)!.map((c) => c.column_id)).toEqual(["todo", "done"]);
    slow.resolve("ok");
    expect((await other).status).toBe("ok");
  });
});

describe("write keys", () => {
  it("counts holders, keeps the first holder's time and drops the key at zero", async () => {
    let now = 1000;
    writeKeysDeps.set({ now: () => now });
    const gate = deferred();
    const outer = withWriteKeys(["a", "b"], () => gate.promise, "Moving");
    now = 2000;
    const inner = withWriteKeys("a", () => Promise.resolve(1));
    expect(useWriteKeysStore.getState().keys.a).toEqual({ label: "Moving", since: 1000, count: 2 });
    await inner;
    expect(useWriteKeysStore.getState().keys.a?.count).toBe(1);
    expect(await runIfFree("b", () => "ran")).toBeUndefined();
    gate.resolve(null);
    await outer;
    expect(useWriteKeysStore.getState().keys).toEqual({});
    expect(await runIfFree("b", () => "ran")).toBe("ran");
    writeKeysDeps.set({ now: null });
  });
});

describe("holding patches", () => {
  it("removes exactly the patches its release function added", async () => {
    let hub: Card[] = [{ id: "1", column_id: "todo" }];
    await qc.fetchQuery({ queryKey: LIST, queryFn: async () => hub });
    const releaseA = holdCachePatches(qc, [moveCard("1", "a")]);
    const releaseB = holdCachePatches(qc, [cachePatch<Card[]>(["tasks"], (old) => old.map((c) => ({ ...c, id: c.id + "!" })))]);
    hub = [{ id: "1", column_id: "todo" }];
    await qc.refetchQueries({ queryKey: LIST });
    expect(qc.getQueryData(LIST)).toEqual([{ id: "1!", column_id: "a" }]);
    releaseA();
    releaseA();
    await qc.refetchQueries({ queryKey: LIST });
    expect(qc.getQueryData(LIST)).toEqual([{ id: "1!", column_id: "todo" }]);
    releaseB();
    await qc.refetchQueries({ queryKey: LIST });
    expect(qc.getQueryData(LIST)).toEqual([{ id: "1", column_id: "todo" }]);
  });
});

describe("reads", () => {
  it.each([
    ["a 404 is not retried", new HubError(404, {}), 1],
    ["a 401 is not retried", new HubError(401, {}), 1],
    ["a network error is tried three times in all", new HubUnreachableError("Failed to fetch"), 3],
    ["a 500 is tried three times in all", new HubError(500, {}), 3],
  ])("%s", async (_name, error, tries) => {
    const client = createQueryClient();
    const queryFn = vi.fn(() => Promise.reject(error));
    const observer = new QueryObserver(client, { queryKey: ["me"], queryFn });
    const stop = observer.subscribe(() => {});
    await vi.advanceTimersByTimeAsync(60_000);
    expect(queryFn).toHaveBeenCalledTimes(tries);
    expect(observer.getCurrentResult().status).toBe("error");
    stop();
    client.clear();
  });
});
