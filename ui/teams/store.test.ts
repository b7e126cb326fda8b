// The teams' store: what its setters keep and when they leave the state as it was.
import { resetAll } from "../core/links/index.ts";
import { useTeamsStore } from "./store.ts";

const teams = () => useTeamsStore.getState();

beforeEach(() => resetAll());

describe("held arrivals", () => {
  it("keeps held ids per column, unchanged when equal, removed when empty", () => {
    teams().setMyQueueHeld("k", ["1", "2"]);
    const before = teams().myQueueHeld;
    teams().setMyQueueHeld("k", ["1", "2"]);
    expect(teams().myQueueHeld).toBe(before);
    teams().setMyQueueHeld("k", []);
    expect(teams().myQueueHeld).toEqual({});
  });
});
