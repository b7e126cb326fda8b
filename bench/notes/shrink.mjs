// shrinkImage of a 4000 × 3000 JPEG in Debian's Chromium (aim 1.5 s): the function bundled as the
// page ships it, the photo drawn by the browser itself. Prints the median of 5 runs.
// Run: node bench/notes/shrink.mjs
import { build } from "esbuild";
import { join } from "node:path";
import { launchBrowser, repo } from "../../tests/e2e-browser/harness.mjs";
import { verdict } from "../aims.mjs";

const bundled = await build({
  stdin: { contents: `export { shrinkImage } from "./shrink.ts";`, resolveDir: join(repo, "ui/boards/files"), loader: "ts" },
  bundle: true,
  format: "iife",
  globalName: "__files",
  target: "es2022",
  write: false,
  logLevel: "silent",
});
const browser = await launchBrowser();
try {
  const page = await browser.context.newPage();
  await page.setContent("<!doctype html><title>shrink</title>");
  await page.addScriptTag({ content: bundled.outputFiles[0].text });
  const result = await page.evaluate(async () => {
    const canvas = document.createElement("canvas");
    canvas.width = 4000;
    canvas.height = 3000;
    const g = canvas.getContext("2d");
    for (let i = 0; i < 400; i++) {
      g.fillStyle = `hsl(${(i * 37) % 360} 60% 50%)`;
      g.fillRect((i * 97) % 4000, (i * 53) % 3000, 300, 200);
    }
    const photo = await new Promise((done) => canvas.toBlob(done, "image/jpeg", 0.9));
    const file = new File([photo], "photo.jpg", { type: "image/jpeg" });
    const samples = [];
    let out = null;
    for (let run = 0; run < 5; run++) {
      const t = performance.now();
      out = await window.__files.shrinkImage(file, "photo.jpg");
      samples.push(performance.now() - t);
    }
    samples.sort((a, b) => a - b);
    const bitmap = await createImageBitmap(out.blob);
    return { ms: samples[2], size: photo.size, width: bitmap.width, height: bitmap.height };
  });
  console.log(
    `files: shrinkImage of a 4000 × 3000 JPEG (${(result.size / 1024 / 1024).toFixed(1)} MB) to ${result.width} × ${result.height}: ${result.ms.toFixed(0)} ms (aim 1.5 s: ${verdict(result.ms < 1500)})`,
  );
} finally {
  await browser.close();
}
