/*
 * Reads, writes and deletes the page's tokens in the system keyring through libsecret's
 * synchronous calls. A request's `kind` and `hubUrl` become a SecretName, which supplies the
 * attribute pair that storing, lookup and clearing all share, so an entry is found again only
 * under the same pair. The bound commands refuse bad input at once, then post the keyring call to
 * the runtime's blocking pool and reply from there. Failures travel as sentences in StoreResult.
 */
#include "main/credentials.h"

#include <libsecret/secret.h>

#include <memory>
#include <utility>

#include <boost/asio/post.hpp>

#include "framework/gobj.h"
#include "main/dispatcher.h"

namespace vantle::app {
namespace {

// One schema for every entry the app keeps; the schema name is stored with each item and matched on
// every lookup, so the page's requests stay inside the app's own entries.
const SecretSchema* schema() {
  // Renaming the schema or an attribute puts entries already stored out of reach, since lookups
  // match on both. The null name ends the attribute list.
  static const SecretSchema kSchema = {
      "com.vantle.desktop.Secret",
      SECRET_SCHEMA_NONE,
      {
          {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"hub", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
  };
  return &kSchema;
}

// These strings are stored with each entry, so changing one orphans what was saved under it. A
// third SecretKind would fall into the bar's branch here and in label_of.
const char* kind_attribute(SecretKind kind) { return kind == SecretKind::HubToken ? "hub_token" : "busy_bar_token"; }

// The label is what keyring tools display; lookups go by the attributes instead.
std::string label_of(const SecretName& name) {
  return name.kind == SecretKind::HubToken ? "Vantle sign-in token for " + name.hub : std::string("Vantle BUSY Bar token");
}

struct PasswordFree {
  void operator()(gchar* p) const { secret_password_free(p); }
};
using PasswordPtr = std::unique_ptr<gchar, PasswordFree>;

// `what` completes "could not ...", as in "The system keyring could not be read: <message>." A
// null error or an empty message just leaves the detail out. The text is never empty, which
// StoreResult::ok() relies on to tell failure from success.
std::string failure(std::string_view what, const GError* error) {
  std::string text = "The system keyring could not " + std::string(what);
  if (error && error->message && *error->message) text += ": " + std::string(error->message);
  return text + ".";
}

// `prefix` must be lower case: only the letters of `text` are folded, and only ASCII ones.
bool starts_with_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::variant<SecretName, std::string> parse_secret_name(std::string_view kind, const std::optional<std::string>& hub_url) {
  if (kind == "busy_bar_token") return SecretName{SecretKind::BusyBarToken, ""};
  if (kind != "hub_token") return "There is no secret of the kind \"" + std::string(kind.substr(0, 40)) + "\".";
  if (!hub_url) return std::string("A hub token needs the hub URL.");
  std::string_view url = *hub_url;
  while (!url.empty() && (url.front() == ' ' || url.front() == '\t' || url.front() == '\n' || url.front() == '\r'))
    url.remove_prefix(1);
  while (!url.empty() && (url.back() == ' ' || url.back() == '\t' || url.back() == '\n' || url.back() == '\r' || url.back() == '/'))
    url.remove_suffix(1);
  // The limit applies to the trimmed URL, not to the text as sent.
  if (url.size() > kMaxHubUrl) return std::string("That hub URL is too long.");
  if (!(starts_with_ci(url, "http://") || starts_with_ci(url, "https://")) || url.size() <= 8)
    return std::string("A hub token needs an http or https hub URL.");
  if (url.find('\0') != std::string_view::npos) return std::string("A hub token needs an http or https hub URL.");
  return SecretName{SecretKind::HubToken, std::string(url)};
}

std::optional<std::string> refuse_secret_value(std::string_view value) {
  if (value.empty()) return "An empty secret cannot be stored; delete it instead.";
  if (value.size() > kMaxSecret) return "That secret is too long to store.";
  // The value reaches libsecret as a C string, which would end at the first NUL and store a
  // shortened secret.
  if (value.find('\0') != std::string_view::npos) return "That secret cannot be stored.";
  return std::nullopt;
}

StoreResult<std::optional<std::string>> read_secret(const SecretName& name) {
  framework::ErrorOut error;
  PasswordPtr found(secret_password_lookup_sync(schema(), nullptr, error.out(), "kind", kind_attribute(name.kind), "hub",
                                                name.hub.c_str(), nullptr));
  if (error) return {std::nullopt, failure("be read", error.get())};
  // No match without an error is a success: the outer optional is set and the inner one is empty.
  // The explicit inner type keeps this apart from the failure above, where the outer one is empty.
  if (!found) return {std::optional<std::string>(std::nullopt), {}};
  return {std::optional<std::string>(std::string(found.get())), {}};
}

StoreResult<Done> write_secret(const SecretName& name, std::string_view value) {
  // Checked here as well as in the command, so a direct caller meets the same limits.
  if (auto refusal = refuse_secret_value(value)) return {std::nullopt, *refusal};
  // A string_view need not end in NUL, and libsecret needs a C string, hence the copy.
  const std::string secret(value);
  const std::string label = label_of(name);
  framework::ErrorOut error;
  // Storing under attributes that already exist replaces that entry's secret. The name and value
  // pairs must match the schema and end with a null.
  const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                                     nullptr, error.out(), "kind", kind_attribute(name.kind), "hub",
                                                     name.hub.c_str(), nullptr);
  if (!stored || error) return {std::nullopt, failure("store the secret", error.get())};
  return {Done{}, {}};
}

StoreResult<Done> delete_secret(const SecretName& name) {
  framework::ErrorOut error;
  // The returned flag is ignored because it is also false when nothing matched; only an error
  // counts as failure, so deleting an absent entry succeeds.
  secret_password_clear_sync(schema(), nullptr, error.out(), "kind", kind_attribute(name.kind), "hub", name.hub.c_str(), nullptr);
  if (error) return {std::nullopt, failure("delete the secret", error.get())};
  return {Done{}, {}};
}

// The bodies keep a reference to `runtime`, so it must outlive them.
void register_credential_commands(Dispatcher& dispatcher, framework::AsyncRuntime& runtime) {
  using framework::Reply;
  using framework::Responder;

  dispatcher.bind_async("secret_read", [&runtime](const Args& args, const Caller&, Responder respond) {
    auto parsed = parse_secret_name(args.str("kind"), args.opt_str("hubUrl"));
    if (auto* refusal = std::get_if<std::string>(&parsed)) return respond(Reply::failure(*refusal));
    // The parsed name moves into the task because `args` is only lent to the body for the length
    // of this call.
    boost::asio::post(runtime.blocking(), [name = std::get<SecretName>(std::move(parsed)), respond = std::move(respond)] {
      auto result = read_secret(name);
      if (!result.ok()) return respond(Reply::failure(result.error));
      // A stored "abc" is answered as the JSON string "abc", a missing entry as null; both are
      // successes.
      respond(Reply::success(*result.value ? nlohmann::json(**result.value) : nlohmann::json(nullptr)));
    });
  });

  dispatcher.bind_async("secret_write", [&runtime](const Args& args, const Caller&, Responder respond) {
    auto parsed = parse_secret_name(args.str("kind"), args.opt_str("hubUrl"));
    if (auto* refusal = std::get_if<std::string>(&parsed)) return respond(Reply::failure(*refusal));
    std::string value = args.str("value");
    // Refusing before the post spares the pool a task that could only fail.
    if (auto refusal = refuse_secret_value(value)) return respond(Reply::failure(*refusal));
    boost::asio::post(runtime.blocking(), [name = std::get<SecretName>(std::move(parsed)), value = std::move(value),
                                           respond = std::move(respond)]() mutable {
      auto result = write_secret(name, value);
      std::fill(value.begin(), value.end(), '\0');
      respond(result.ok() ? Reply::success() : Reply::failure(result.error));
    });
  });

  dispatcher.bind_async("secret_delete", [&runtime](const Args& args, const Caller&, Responder respond) {
    auto parsed = parse_secret_name(args.str("kind"), args.opt_str("hubUrl"));
    if (auto* refusal = std::get_if<std::string>(&parsed)) return respond(Reply::failure(*refusal));
    boost::asio::post(runtime.blocking(), [name = std::get<SecretName>(std::move(parsed)), respond = std::move(respond)] {
      auto result = delete_secret(name);
      respond(result.ok() ? Reply::success() : Reply::failure(result.error));
    });
  });
}

}  // namespace vantle::app
