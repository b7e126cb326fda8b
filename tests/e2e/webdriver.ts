// A small WebDriver client over fetch: just the commands the suites use.

export class WebDriverError extends Error {
  constructor(
    readonly error: string,
    message: string,
  ) {
    super(`${error}: ${message}`);
  }
}

export class WebDriver {
  constructor(readonly base: string) {}

  async request<T>(method: string, path: string, body?: unknown, timeoutMs = 60_000): Promise<T> {
    const res = await fetch(this.base + path, {
      method,
      headers: body === undefined ? undefined : { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
    const text = await res.text();
    let parsed: { value?: unknown };
    try {
      parsed = text ? JSON.parse(text) : {};
    } catch {
      throw new WebDriverError("invalid response", `${method} ${path}: ${res.status} ${text.slice(0, 200)}`);
    }
    const value = parsed.value as { error?: string; message?: string } | undefined;
    if (!res.ok || (value && typeof value === "object" && typeof value.error === "string")) {
      throw new WebDriverError(value?.error ?? String(res.status), value?.message ?? text.slice(0, 200));
    }
    return parsed.value as T;
  }

  async ready(): Promise<boolean> {
    try {
      const status = await this.request<{ ready: boolean }>("GET", "/status", undefined, 2_000);
      return !!status?.ready;
    } catch {
      return false;
    }
  }
}
