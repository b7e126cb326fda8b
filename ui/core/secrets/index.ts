export { readSecret, writeSecret, afterSecretWrites, hubToken, busyBarToken, type SecretName } from "./secrets";
export { setSecretHost, secretHost, type HostInvoke } from "./hostInvoke";
