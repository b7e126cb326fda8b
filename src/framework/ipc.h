#pragma once
// The road of one request from a page to the app: what a command handler receives and how it answers.

#include <functional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace vantle::framework {

// The outcome of one request: success with a JSON value, or failure with a JSON value (a text for the
// app's own commands, an object for those that answer structured errors).
struct Reply {
  bool ok = true;
  nlohmann::json value;

  static Reply success(nlohmann::json v = nullptr) { return {true, std::move(v)}; }
  static Reply failure(nlohmann::json v) { return {false, std::move(v)}; }
};

// Settles the page's promise. Call it exactly once, from any thread; the framework carries the answer
// back to the main thread and on to the page.
using Responder = std::function<void(Reply)>;

struct Request {
  std::string command;
  nlohmann::json args = nlohmann::json::object();  // always an object; absent arguments arrive as {}
  std::string window;                                // label of the calling window
  Responder respond;
};

// The app's dispatcher: answers true when the name is one of its commands (it then answers the
// request itself, now or later), false when the name is unknown to it.
using InvokeHandler = std::function<bool(Request&)>;

// Sends a host event to every window. Safe to call from any thread.
using Emitter = std::function<void(const std::string& event, const nlohmann::json& payload)>;

}  // namespace vantle::framework
