// The credential store: which entries the page may name, and the three commands against a real
// Secret Service (a private gnome-keyring started by with_keyring.sh inside dbus-run-session).

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <variant>

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <nlohmann/json.hpp>

#include "framework/async_runtime.h"
#include "main/credentials.h"
#include "main/dispatcher.h"

namespace vantle::app {
namespace {

using framework::Reply;
using nlohmann::json;

// ---- naming ----------------------------------------------------------------------------------

struct NameCase {
  // Becomes the test name suffix through the lambda given to INSTANTIATE_TEST_SUITE_P, so it must
  // be unique in the table and hold only letters, digits and underscores.
  const char* label;
  std::string kind;
  // nullopt is no hub at all: a refusal for hub_token, no obstacle for busy_bar_token.
  std::optional<std::string> hub;
  std::optional<SecretName> expected;  // nullopt: refused
};

class SecretNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SecretNames, NameOnlyTheAppsOwnEntries) {
  const NameCase& c = GetParam();
  auto parsed = parse_secret_name(c.kind, c.hub);
  if (c.expected) {
    // The streamed std::get is evaluated only when the assertion fails, when the variant is
    // expected to hold the refusal text.
    ASSERT_TRUE(std::holds_alternative<SecretName>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<SecretName>(parsed), *c.expected);
  } else {
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_FALSE(std::get<std::string>(parsed).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SecretNames,
    ::testing::Values(
        NameCase{"hub", "hub_token", "https://hub.example", SecretName{SecretKind::HubToken, "https://hub.example"}},
        NameCase{"hub_trailing_slashes", "hub_token", " https://hub.example// ", SecretName{SecretKind::HubToken, "https://hub.example"}},
        NameCase{"loopback_http", "hub_token", "http://127.0.0.1:8000", SecretName{SecretKind::HubToken, "http://127.0.0.1:8000"}},
        NameCase{"bar_ignores_hub", "busy_bar_token", "https://x", SecretName{SecretKind::BusyBarToken, ""}},
        NameCase{"bar", "busy_bar_token", std::nullopt, SecretName{SecretKind::BusyBarToken, ""}},
        NameCase{"hub_without_url", "hub_token", std::nullopt, std::nullopt},
        NameCase{"hub_not_http", "hub_token", "ssh://hub.example", std::nullopt},
        NameCase{"hub_scheme_only", "hub_token", "https://", std::nullopt},
        NameCase{"hub_too_long", "hub_token", "https://" + std::string(3000, 'a'), std::nullopt},
        NameCase{"other_kind", "login_password", "https://hub.example", std::nullopt},
        NameCase{"empty_kind", "", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

// A returned value is a refusal, so has_value() is true for the inputs that must not be stored.
TEST(SecretValues, RefusesEmptyOverlongAndNulValues) {
  EXPECT_FALSE(refuse_secret_value("tok").has_value());
  EXPECT_TRUE(refuse_secret_value("").has_value());
  EXPECT_TRUE(refuse_secret_value(std::string(kMaxSecret + 1, 'x')).has_value());
  // The length 3 is passed because a string built from the bare literal would stop at the NUL and
  // become the harmless "a".
  EXPECT_TRUE(refuse_secret_value(std::string("a\0b", 3)).has_value());
}

// ---- the commands against the Secret Service ---------------------------------------------------

class Answer {
 public:
  // The callback keeps a pointer to this Answer, so the object has to outlive the callback's use.
  // A second reply would overwrite the first.
  framework::Responder responder() {
    return [this](Reply r) {
      std::lock_guard lock(m_);
      reply_ = std::move(r);
      // Notified with the lock still held: wait() cannot return, and its caller cannot destroy the
      // Answer, until this callback has finished with both members.
      cv_.notify_all();
    };
  }
  Reply wait() {
    std::unique_lock lock(m_);
    // The predicate covers a reply that came before wait() was called as well as spurious wakeups.
    if (!cv_.wait_for(lock, std::chrono::seconds(20), [&] { return reply_.has_value(); }))
      return Reply::failure("no answer");
    return *reply_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::optional<Reply> reply_;
};

class CredentialCommands : public ::testing::Test {
 protected:
  // libsecret reaches the Secret Service over the session bus, so without this address the whole
  // suite fails here with a hint.
  static void SetUpTestSuite() {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
        << "run under dbus-run-session with src/main/tests/with_keyring.sh (ctest does)";
  }

  // Turns an async command into a blocking call: handle() only accepts the request, and wait()
  // then holds the test until the body has answered or 20 seconds have passed.
  Reply call(const std::string& command, json args) {
    Answer answer;
    framework::Request request;
    request.command = command;
    request.args = std::move(args);
    request.window = "main";
    request.respond = answer.responder();
    EXPECT_TRUE(dispatcher_.handle(request));
    return answer.wait();
  }

  // For reads that must succeed. An entry that does not exist is a success too, with null as its
  // value.
  json get(const json& args) {
    Reply r = call("secret_read", args);
    EXPECT_TRUE(r.ok) << r.value.dump();
    return r.value;
  }

  // Declared before the dispatcher, which takes it by reference; members are destroyed in reverse
  // order, so the runtime outlives its user.
  framework::AsyncRuntime runtime_{2, 2};
  Dispatcher dispatcher_{runtime_};
  // Each test gets a fresh dispatcher and binds the commands again, but the keyring is shared, so
  // the tests delete what they store.
  void SetUp() override { register_credential_commands(dispatcher_, runtime_); }
};

const json kHubA = {{"kind", "hub_token"}, {"hubUrl", "https://a.example"}};
const json kHubB = {{"kind", "hub_token"}, {"hubUrl", "http://127.0.0.1:8000"}};
const json kBar = {{"kind", "busy_bar_token"}, {"hubUrl", nullptr}};

// Takes args by value, so the shared constants stay unchanged.
json with_value(json args, std::string value) {
  args["value"] = std::move(value);
  return args;
}

TEST_F(CredentialCommands, StoresReadsReplacesAndDeletesEachEntryOnItsOwn) {
  // Relies on the keyring holding no entry for this hub when the test starts.
  EXPECT_EQ(get(kHubA), nullptr);
  ASSERT_TRUE(call("secret_write", with_value(kHubA, "token-a")).ok);
  ASSERT_TRUE(call("secret_write", with_value(kHubB, "token-b")).ok);
  ASSERT_TRUE(call("secret_write", with_value(kBar, "bar-pw")).ok);
  EXPECT_EQ(get(kHubA), "token-a");
  EXPECT_EQ(get(kHubB), "token-b");
  EXPECT_EQ(get(kBar), "bar-pw");

  // The same hub written with a trailing slash is the same entry; a new token replaces the old one.
  ASSERT_TRUE(call("secret_write", with_value({{"kind", "hub_token"}, {"hubUrl", "https://a.example/"}}, "token-a2")).ok);
  EXPECT_EQ(get(kHubA), "token-a2");

  ASSERT_TRUE(call("secret_delete", kHubA).ok);
  EXPECT_EQ(get(kHubA), nullptr);
  EXPECT_EQ(get(kHubB), "token-b");
  EXPECT_TRUE(call("secret_delete", kHubA).ok) << "deleting what is gone is no failure";
  ASSERT_TRUE(call("secret_delete", kBar).ok);
  EXPECT_EQ(get(kBar), nullptr);
  // Removes the last of the three entries, leaving nothing behind for the tests that follow.
  ASSERT_TRUE(call("secret_delete", kHubB).ok);
}

TEST_F(CredentialCommands, NeverReachesItemsOutsideTheAppsSchema) {
  // Another program's item with the same attribute names is not the app's entry.
  static const SecretSchema kOther = {"org.example.Other", SECRET_SCHEMA_NONE,
                                      {{"kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"hub", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  GError* error = nullptr;
  // SECRET_SCHEMA_NONE makes libsecret match the schema name along with the attributes, which is
  // what keeps this item apart from an app entry with equal attributes.
  ASSERT_TRUE(secret_password_store_sync(&kOther, SECRET_COLLECTION_DEFAULT, "other", "not-yours", nullptr, &error,
                                         "kind", "hub_token", "hub", "https://a.example", nullptr));
  EXPECT_EQ(get(kHubA), nullptr);
  EXPECT_TRUE(call("secret_delete", kHubA).ok);
  // Looked up through the foreign schema, since the app's delete above reports success whether or
  // not it removed something.
  gchar* still = secret_password_lookup_sync(&kOther, nullptr, &error, "kind", "hub_token", "hub", "https://a.example",
                                             nullptr);
  ASSERT_NE(still, nullptr);
  EXPECT_STREQ(still, "not-yours");
  // The looked-up password belongs to the caller and has to be released with libsecret's own
  // function.
  secret_password_free(still);
  secret_password_clear_sync(&kOther, nullptr, nullptr, "kind", "hub_token", "hub", "https://a.example", nullptr);
}

TEST_F(CredentialCommands, RefusesBadRequestsWithoutTouchingTheStore) {
  for (const auto& [command, args] : std::initializer_list<std::tuple<const char*, json>>{
           {"secret_read", {{"kind", "password"}, {"hubUrl", "https://a.example"}}},
           {"secret_read", {{"kind", "hub_token"}}},
           {"secret_write", with_value(kHubA, "")},
           {"secret_write", kHubA},
           {"secret_delete", {{"kind", "hub_token"}, {"hubUrl", "file:///etc"}}},
       }) {
    // The five requests cover an unknown kind, a missing hub, an empty value, a missing value and
    // a hub that is not http.
    Reply r = call(command, args);
    EXPECT_FALSE(r.ok) << command << " " << args.dump();
    EXPECT_TRUE(r.value.is_string());
  }
  // Two of the refused writes were aimed at this entry, so null shows that neither stored
  // anything.
  EXPECT_EQ(get(kHubA), nullptr);
}

}  // namespace
}  // namespace vantle::app
