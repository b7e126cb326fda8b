// Feeds requests to the dispatcher as the app makes it, guarded by the app's permission table, with no
// body bound: a command that passes the guard and its decoding answers "not available". An input is
// one byte choosing the calling window, the command name up to a newline, then the arguments as JSON
// text. Fails on a request answered twice or never, on a refusal where the table grants the command or
// an answer where it does not, on a refusal that does not name the command and the window, and on an
// answer that is not valid UTF-8 (the page could not receive it).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

#include "framework/async_runtime.h"
#include "framework/permissions.h"
#include "main/config.h"
#include "main/dispatcher.h"

using namespace vantle::app;
using vantle::framework::Reply;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

struct Answers {
  std::mutex m;
  std::condition_variable cv;
  int count = 0;
  std::optional<Reply> first;
};

std::string window_of(std::uint8_t choice) {
  switch (choice % 6) {
    case 0: return "main";
    case 1: return "quick";
    case 2: return "mini";
    case 3: return "team-" + std::to_string(choice);
    case 4: return "team";
    default: return "";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vantle::framework::AsyncRuntime runtime(1, 1);
  static Dispatcher dispatcher(runtime, &permission_table());
  if (size == 0) return 0;
  const std::string window = window_of(data[0]);
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t newline = input.find('\n');
  const std::string name(input.substr(0, newline));
  const std::string_view text = newline == std::string_view::npos ? std::string_view{} : input.substr(newline + 1);
  nlohmann::json args = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded() || !args.is_object()) args = nlohmann::json::object();  // the framework's rule

  auto answers = std::make_shared<Answers>();
  vantle::framework::Request request{name, args, window, [answers](Reply reply) {
                                       std::lock_guard lock(answers->m);
                                       if (answers->count++ == 0) answers->first = std::move(reply);
                                       answers->cv.notify_all();
                                     }};
  const CommandSpec* spec = find_command(name);
  const bool handled = dispatcher.handle(request);
  check(handled == (spec != nullptr));
  if (!spec) return 0;
  {
    std::unique_lock lock(answers->m);
    check(answers->cv.wait_for(lock, std::chrono::seconds(10), [&] { return answers->count > 0; }));
  }
  // A second answer could only come from a task posted for the request: the runtime's one worker runs
  // tasks in turn, so once a task posted now has run, any such answer has arrived.
  {
    auto drained = std::make_shared<Answers>();
    boost::asio::post(runtime.io(), [drained] {
      std::lock_guard lock(drained->m);
      drained->count = 1;
      drained->cv.notify_all();
    });
    std::unique_lock lock(drained->m);
    check(drained->cv.wait_for(lock, std::chrono::seconds(10), [&] { return drained->count > 0; }));
  }
  std::lock_guard lock(answers->m);
  check(answers->count == 1);
  const Reply& reply = *answers->first;
  check(!reply.ok && reply.value.is_string());
  const std::string& said = reply.value.get_ref<const std::string&>();
  try {
    (void)nlohmann::json(said).dump();  // throws on invalid UTF-8
  } catch (...) {
    std::abort();
  }
  const auto permission = permission_name(*spec, args);
  const bool refused = said.starts_with("Command ") && said.ends_with(" is not allowed for the window " + window);
  if (permission && !vantle::framework::app_command_allowed(permission_table(), window, *permission)) {
    check(refused);
    check(said.starts_with("Command " + std::string(spec->name)));
  } else {
    check(!refused);
    check(said == unavailable_text(spec->name) || said.starts_with("invalid args") ||
          said.starts_with("command " + std::string(spec->name) + " missing required key "));
  }
  return 0;
}
