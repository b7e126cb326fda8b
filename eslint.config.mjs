// The linter for the page, the stand-in hub, the cross-program tests, the benchmarks and the scripts:
// ESLint's and typescript-eslint's recommended rules (without type information, so a whole run stays
// quick) and, for the page, React's hooks rules. `npm run lint` runs it with no warning allowed.
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

export default tseslint.config(
  { ignores: ["**/node_modules/", "**/dist/", "build/", "build-*/", "bench/out/", "devhub/data/"] },
  {
    files: ["**/*.{ts,tsx,mts,mjs}"],
    extends: [js.configs.recommended, tseslint.configs.recommended],
    languageOptions: {
      // The page's tests and the browser suites run code on both sides of the page's boundary.
      globals: { ...globals.node, ...globals.browser },
    },
    rules: {
      // A name starting with an underscore is one left out on purpose: a field dropped from a copy
      // (`const { secret: _secret, ...rest } = x`) or a parameter a callback's shape requires.
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrorsIgnorePattern: "^_", ignoreRestSiblings: true },
      ],
    },
  },
  {
    files: ["ui/**/*.{ts,tsx}"],
    extends: [reactHooks.configs.flat.recommended],
    rules: {
      // Three of the React Compiler's checks are off: the page is not built with the compiler, and each
      // flags a habit the page keeps on purpose. `refs`: a hook keeps the latest callback or value in a
      // ref written during render (useDismiss, useSettled) so its effect subscribes once. `purity`: a
      // component reads the clock and passes `now` into its pure model, which never reads it itself.
      // `set-state-in-effect`: a dialog resets its draft from the record it opens on when that record
      // changes. The rules of hooks, exhaustive dependencies and the compiler's other checks stay on.
      "react-hooks/refs": "off",
      "react-hooks/purity": "off",
      "react-hooks/set-state-in-effect": "off",
    },
  },
);
