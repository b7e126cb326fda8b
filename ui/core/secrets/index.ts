export { readSecret, writeSecret, afterSecretWrites, hubToken, busyBarToken, type SecretName } from "./secrets";
export { secretHost, secretHostDeps, type HostInvoke } from "./hostInvoke";
