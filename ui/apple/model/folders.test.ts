import { describe, expect, it } from "vitest";
import { storeFolders } from "./folders.ts";

describe("storeFolders", () => {
  it.each([
    [
      "the store of an access file",
      "/home/ada/.local/share/com.vantle.desktop/event-store/access.json",
      {
        calendars: "/home/ada/.local/share/com.vantle.desktop/event-store/calendars",
        reminders: "/home/ada/.local/share/com.vantle.desktop/event-store/reminders",
        notes: "/home/ada/.local/share/com.vantle.desktop/event-store/notes",
      },
    ],
    ["a store at the root", "/access.json", { calendars: "/calendars", reminders: "/reminders", notes: "/notes" }],
    ["no access file (the system keeps them)", undefined, null],
    ["an empty path", "", null],
    ["a path that is not absolute", "store/access.json", null],
  ])("%s", (_name, file, expected) => {
    expect(storeFolders(file)).toEqual(expected);
  });
});
