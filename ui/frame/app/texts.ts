// The main layout's own words.

export const layoutTexts = {
  /** The title of the Focus entry's dot while requests wait. */
  requestsWaiting: (n: number) => `${n} ${n === 1 ? "request" : "requests"} waiting for your answer`,
} as const;
