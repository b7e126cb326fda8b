// The user-facing texts of spaces and members.
export const spaceTexts = {
  logoType: "A logo needs to be a PNG, JPG or WebP image.",
  logoSize: "That image is larger than 512 KB. Choose a smaller one.",
  personal: "Personal",
  switchSpace: "Switch space",
  spaceHeading: "Space",
  newSpace: "New team space…",
  joinSpace: "Join with a code…",
  newSpaceTitle: "New team space",
  newSpaceBody: "You become its owner, and can invite people once it’s made.",
  joinTitle: "Join a team space",
  joinBody: "With the invite code a teammate sent you.",
} as const;
