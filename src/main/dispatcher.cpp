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
  OnceAnswer(std::string_view name, Responder respond) : name_(name), respond_(std::move(respond)) {}
  OnceAnswer(const OnceAnswer&) = delete;
  OnceAnswer& operator=(const OnceAnswer&) = delete;
  ~OnceAnswer() {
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

Dispatcher::Dispatcher(framework::AsyncRuntime& runtime)
    : runtime_(runtime), bodies_(command_table().size()) {}

void Dispatcher::bind_sync(std::string_view name, SyncBody body) {
  const CommandSpec* spec = find_command(name);
  if (!spec) throw std::logic_error("bind_sync: no command named " + std::string(name));
  if (spec->mode != Mode::Sync) throw std::logic_error("bind_sync: " + std::string(name) + " is async");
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
  if (!spec) return false;
  const Bound& bound = bodies_[command_index(*spec)];

  if (spec->mode == Mode::Sync) {
    Reply reply;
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
      body(*decoded.args, caller, [answer](Reply reply) { (*answer)(std::move(reply)); });
    } catch (...) {
      (*answer)(Reply::failure(body_failed_text(spec->name, what_of(std::current_exception()))));
    }
  });
  return true;
}

framework::InvokeHandler Dispatcher::invoke_handler() {
  return [this](framework::Request& request) { return handle(request); };
}

}  // namespace vantle::app
