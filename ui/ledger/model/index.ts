// The ledger's rules without React, for the areas that show money and hours: billing and rounding,
// sums in hundredths, and the advice the history gives.
export * from "./billing.ts";
export * from "./hundredths.ts";
export * from "./history.ts";
