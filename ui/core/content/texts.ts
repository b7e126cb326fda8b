// The words of images that wait for the reader, exactly as the user sees them.
export const imageTexts = {
  show: (host: string) => `Show the image from ${host}`,
  showNamed: (alt: string, host: string) => `Show the image “${alt}” from ${host}`,
  loading: (host: string) => `Loading the image from ${host}…`,
  failed: (host: string) => `The image from ${host} couldn’t be shown here.`,
  openInBrowser: "Open it in the browser",
} as const;
