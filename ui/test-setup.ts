// Component tests opt into jsdom with a `// @vitest-environment jsdom` line at the top of the file.
import "@testing-library/jest-dom/vitest";
import { configure } from "@testing-library/dom";

// findBy… and waitFor give up after 5 s rather than 1 s: on a loaded machine a render can take longer
// than a second, and a wait that is too short fails a test that is right.
configure({ asyncUtilTimeout: 5000 });
