/*
 * Routes a page's request to the body bound for its command. handle looks the name up in the
 * command table, checks the window's permission, decodes the arguments and runs the body: a sync
 * one on the calling thread, an async one in a task on the runtime's io executor. Bodies sit in a
 * vector parallel to the table, indexed by command_index. Exceptions from decoding or from a body
 * turn into failure replies.
 */
#include "main/dispatcher.h"

#include <atomic>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include <boost/asio/post.hpp>

namespace vantle::app {
namespace {

using framework::Reply;
using framework::Responder;

// Hands a reply to the framework's responder; nothing thrown there may reach the caller.
void deliver(const Responder& respond, Reply reply) noexcept {
  // noexcept matters here: OnceAnswer calls this from its destructor.
  if (!respond) return;
  try {
    respond(std::move(reply));
  } catch (...) {
  }
}

// The answer of one async request: passes on the first reply only, and answers a failure when every
// copy of the body's Responder is gone without a reply, so the page's promise always settles.
class OnceAnswer {
 public:
  // The name is copied because the destructor may need it long after the request is gone.
  OnceAnswer(std::string_view name, Responder respond) : name_(name), respond_(std::move(respond)) {}
  OnceAnswer(const OnceAnswer&) = delete;
  OnceAnswer& operator=(const OnceAnswer&) = delete;
  ~OnceAnswer() {
    // exchange makes the check and the claim one step, so of two threads answering together just
    // one sees false and delivers.
    if (!done_.exchange(true))
      deliver(respond_, Reply::failure(body_failed_text(name_, "it ended without an answer")));
  }

  void operator()(Reply reply) {
    if (!done_.exchange(true)) deliver(respond_, std::move(reply));
  }

 private:
  std::string name_;
  Responder respond_;
  std::atomic<bool> done_{false};
};

// The command as a refusal names it: with what it acts on, cut short, for a command granted by that.
std::string refused_name(const CommandSpec& spec, const nlohmann::json& args) {
  // Call only after permission_name gave a value for the same arguments; otherwise at() or get()
  // may throw. For secret_read with kind "hub_token" the result is "secret_read (kind hub_token)".
  std::string name(spec.name);
  if (spec.scope.empty()) return name;
  std::string value = args.at(spec.scope).get<std::string>();
  constexpr std::size_t kShown = 40;
  if (value.size() > kShown) {
    // value[cut] is the first byte dropped. If a two-byte character fills bytes 39 and 40, byte 40
    // is a continuation byte, so cut steps back to 39 and the whole character goes.
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    value = value.substr(0, cut) + "…";
  }
  return name + " (" + std::string(spec.scope) + " " + value + ")";
}

// Rethrowing is the way to see what an exception_ptr holds. The pointer must not be null, which
// holds inside the catch blocks that call this.
std::string what_of(std::exception_ptr e) {
  try {
    std::rethrow_exception(std::move(e));
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "an unknown error";
  }
}

}  // namespace

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

std::string unavailable_text(std::string_view name) {
  return std::string(name) + " is not available in this build yet.";
}

std::string body_failed_text(std::string_view name, std::string_view what) {
  return std::string(name) + " failed: " + std::string(what);
}

// Gives "secret_read:hub_token" for a scoped command and the bare name for others. nullopt means
// the scope argument is missing or not a string; handle then leaves the request to decode_args, so
// a scope must name a required String argument of its command.
std::optional<std::string> permission_name(const CommandSpec& spec, const nlohmann::json& args) {
  if (spec.scope.empty()) return std::string(spec.name);
  const auto it = args.is_object() ? args.find(spec.scope) : args.end();
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return std::string(spec.name) + ":" + it->get<std::string>();
}

// One slot per table row keeps each command_index within range.
Dispatcher::Dispatcher(framework::AsyncRuntime& runtime, const framework::PermissionTable* permissions)
    : runtime_(runtime), permissions_(permissions), bodies_(command_table().size()) {}

void Dispatcher::bind_sync(std::string_view name, SyncBody body) {
  const CommandSpec* spec = find_command(name);
  if (!spec) throw std::logic_error("bind_sync: no command named " + std::string(name));
  if (spec->mode != Mode::Sync) throw std::logic_error("bind_sync: " + std::string(name) + " is async");
  // The mode check above matters because handle reads only the slot for the command's mode.
  // Binding a name again replaces its body.
  bodies_[command_index(*spec)].sync = std::move(body);
}

void Dispatcher::bind_async(std::string_view name, AsyncBody body) {
  const CommandSpec* spec = find_command(name);
  if (!spec) throw std::logic_error("bind_async: no command named " + std::string(name));
  if (spec->mode != Mode::Async) throw std::logic_error("bind_async: " + std::string(name) + " is sync");
  bodies_[command_index(*spec)].async = std::move(body);
}

bool Dispatcher::handle(framework::Request& request) {
  const CommandSpec* spec = find_command(request.command);
  // False leaves the request untouched and unanswered; each later path returns true and sees to
  // the reply itself.
  if (!spec) return false;
  const Bound& bound = bodies_[command_index(*spec)];

  // A null table means no permission check is made here.
  if (permissions_) {
    if (const auto permission = permission_name(*spec, request.args);
        permission && !framework::app_command_allowed(*permissions_, request.window, *permission)) {
      deliver(request.respond,
              Reply::failure(framework::command_not_allowed(refused_name(*spec, request.args), request.window)));
      return true;
    }
  }

  if (spec->mode == Mode::Sync) {
    Reply reply;
    // Decoding sits inside the try too, so a throw from it also becomes a reply.
    try {
      DecodeResult decoded = decode_args(spec->name, spec->args, request.args);
      if (!decoded.ok())
        reply = Reply::failure(std::move(decoded.error));
      else if (!bound.sync)
        reply = Reply::failure(unavailable_text(spec->name));
      else
        reply = bound.sync(*decoded.args, Caller{request.window});
    } catch (...) {
      reply = Reply::failure(body_failed_text(spec->name, what_of(std::current_exception())));
    }
    deliver(request.respond, std::move(reply));
    return true;
  }

  // Async: the task owns the request's arguments and reply handle; decoding happens inside it.
  boost::asio::post(runtime_.io(), [spec, body = bound.async, raw = std::move(request.args),
                                    caller = Caller{request.window},
                                    respond = std::move(request.respond)]() mutable {
    // Shared ownership ties the fallback answer to the last Responder copy: a body may keep one
    // and reply later from another thread. The task holds its own copy of the body, and `spec`
    // points into the static table, so it does not touch the dispatcher.
    auto answer = std::make_shared<OnceAnswer>(spec->name, std::move(respond));
    try {
      DecodeResult decoded = decode_args(spec->name, spec->args, raw);
      if (!decoded.ok()) {
        (*answer)(Reply::failure(std::move(decoded.error)));
        return;
      }
      if (!body) {
        (*answer)(Reply::failure(unavailable_text(spec->name)));
        return;
      }
      // `decoded` ends with this task, so a body that continues elsewhere must take along what it
      // needs. If it replies and then throws, the catch's failure is dropped as a second answer.
      body(*decoded.args, caller, [answer](Reply reply) { (*answer)(std::move(reply)); });
    } catch (...) {
      (*answer)(Reply::failure(body_failed_text(spec->name, what_of(std::current_exception()))));
    }
  });
  // Returned once the task is posted, possibly before any answer exists.
  return true;
}

framework::InvokeHandler Dispatcher::invoke_handler() {
  // The handler captures `this`, so the dispatcher must outlive it and stay at the same address.
  return [this](framework::Request& request) { return handle(request); };
}

}  // namespace vantle::app
