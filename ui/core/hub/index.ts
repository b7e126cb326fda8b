// The hub client: operations, errors, the signed-in account's client and the error sentences.
export { HubClient, type HubClientOptions, type HubOperations } from "./client.ts";
export { HubError, HubUnreachableError, isHubUnreachable, parseRetryAfter, type HubErrorBody } from "./errors.ts";
export { errorText, featureErrorText, errorTexts } from "./errorText.ts";
export { anonymousHub, configureHub, deviceName, getHub, signOutOfHub, type HubSession } from "./session.ts";
export { defaultTimeoutMs, uploadTimeoutMs, encodeQuery, apiRoot, type FetchLike, type Query } from "./transport.ts";
export { userSettingsDefaults, withSettingsDefaults } from "./settings.ts";
export type * from "./records.ts";
