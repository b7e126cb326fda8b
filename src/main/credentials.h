#pragma once
// The app's credential store: the page's secrets (the sign-in token of each hub URL and the BUSY Bar
// token) kept in the system's Secret Service under one fixed schema. The page can only name those
// two kinds of entry; it can never read, write or delete any other item of the user's keyring.
//
// Host commands (async: the Secret Service is reached over D-Bus and may ask to unlock, so the
// calls run on the blocking pool and never hold the main thread):
//   secret_read   {kind, hubUrl}          → the secret text, or null when there is none
//   secret_write  {kind, hubUrl, value}   → null
//   secret_delete {kind, hubUrl}          → null (also when there was nothing to delete)
// `kind` is "hub_token" (hubUrl: the hub's http(s) URL) or "busy_bar_token" (hubUrl ignored).

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/async_runtime.h"

namespace vantle::app {

class Dispatcher;

enum class SecretKind { HubToken, BusyBarToken };

// Which entry of the app's namespace a request names.
struct SecretName {
  SecretKind kind;
  std::string hub;  // the hub URL without surrounding blanks and trailing "/"; empty for the bar
  bool operator==(const SecretName&) const = default;
};

// Longest hub URL and secret accepted; anything longer is refused.
inline constexpr std::size_t kMaxHubUrl = 2048;
inline constexpr std::size_t kMaxSecret = 16384;

// Pure: the entry a request names, or the sentence refusing it.
std::variant<SecretName, std::string> parse_secret_name(std::string_view kind, const std::optional<std::string>& hub_url);

// Pure: a secret value the store accepts (not empty, no NUL byte, not too long), or the refusal.
std::optional<std::string> refuse_secret_value(std::string_view value);

// The outcome of one store operation: a value, or a sentence for the user (never the secret).
template <typename T>
struct StoreResult {
  std::optional<T> value;  // set on success
  std::string error;       // set on failure
  bool ok() const { return error.empty(); }
};
struct Done {};

// Blocking calls into the Secret Service; safe from any thread but the GTK main thread's nested
// loops. Each opens no window of its own; an unlock prompt, if any, comes from the keyring daemon.
StoreResult<std::optional<std::string>> read_secret(const SecretName& name);
StoreResult<Done> write_secret(const SecretName& name, std::string_view value);
StoreResult<Done> delete_secret(const SecretName& name);

// Binds secret_read, secret_write and secret_delete.
void register_credential_commands(Dispatcher& dispatcher, framework::AsyncRuntime& runtime);

}  // namespace vantle::app
