/*
 * Builds the JavaScript that gives a page its bridge to the host, and the short calls with which
 * the host answers. invoke() in the page stores a success and a failure callback under random
 * non-zero 32-bit ids and posts both with the key; the host runs settle_script with one of them,
 * and settling either removes the pair. event_script feeds the handlers that listen() registered,
 * which are stored before the host is asked, so an event that overtakes the reply is not lost. The
 * bridge installs itself once per window, as a second run returns at the first check.
 */
#include "framework/runtime_script.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "framework/page_message.h"

namespace vantle::framework {
namespace {

// The key lives only inside this closure: page scripts see invoke(), never the key itself.
constexpr std::string_view kRuntime = R"JS((function () {
  "use strict";
  if (window.__VANTLE__) return;
  const LABEL = @LABEL@;
  const SETTINGS = Object.freeze(@SETTINGS@);
  const KEY = @KEY@;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.@HANDLER@;
  const stringify = JSON.stringify;
  // A string cut in the middle of a surrogate pair (a title cut mid-emoji) is written by stringify as
  // a lone escape the host cannot read; such strings go with U+FFFD in place of the lone half.
  const toWellFormed = String.prototype.toWellFormed;
  const wellFormed = typeof toWellFormed === "function"
    ? function (s) { return toWellFormed.call(s); }
    : function (s) {
        return s.replace(/[\ud800-\udbff][\udc00-\udfff]|[\ud800-\udfff]/g, function (c) { return c.length === 2 ? c : "\ufffd"; });
      };
  function wellFormedStrings(_key, value) { return typeof value === "string" ? wellFormed(value) : value; }
  const callbacks = new Map();
  const listeners = new Map();
  const idBuffer = new Uint32Array(1);
  let nextLocal = 1;

  function freshId() {
    for (;;) {
      crypto.getRandomValues(idBuffer);
      const id = idBuffer[0];
      if (id !== 0 && !callbacks.has(id)) return id;
    }
  }

  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      if (!channel) { reject("the desktop host is not reachable"); return; }
      const ok = freshId();
      callbacks.set(ok, null);
      const err = freshId();
      callbacks.set(ok, function (v) { callbacks.delete(err); resolve(v); });
      callbacks.set(err, function (e) { callbacks.delete(ok); reject(e); });
      let text;
      try {
        // The callback ids lead, so even a request the host cannot read can still be answered.
        // Keys go as they are: a request with a broken key is answered with a failure by the host.
        text = stringify({ ok: ok, err: err, key: KEY, cmd: cmd, args: args === undefined || args === null ? {} : args },
                         wellFormedStrings);
      } catch (e) {
        callbacks.delete(ok); callbacks.delete(err);
        reject("invalid args for command " + cmd + ": " + String(e));
        return;
      }
      channel.postMessage(text);
    });
  }

  function settle(id, value) {
    const cb = callbacks.get(id);
    if (!cb) return;
    callbacks.delete(id);
    cb(value);
  }

  function deliver(event, payload) {
    const handlers = listeners.get(event);
    if (!handlers) return;
    for (const handler of Array.from(handlers.values())) {
      try { handler({ event: event, payload: payload }); } catch (e) { console.error(e); }
    }
  }

  async function listen(event, handler) {
    const local = nextLocal++;
    let handlers = listeners.get(event);
    if (!handlers) { handlers = new Map(); listeners.set(event, handlers); }
    handlers.set(local, handler);
    let hostId;
    try {
      hostId = await invoke("plugin:event|listen", { event: event });
    } catch (e) {
      handlers.delete(local);
      throw e;
    }
    return function unlisten() {
      const set = listeners.get(event);
      if (!set || !set.delete(local)) return;
      if (set.size === 0) listeners.delete(event);
      invoke("plugin:event|unlisten", { event: event, id: hostId }).catch(function () {});
    };
  }

  function emit(event, payload) {
    return invoke("plugin:event|emit", { event: event, payload: payload === undefined ? null : payload }).then(function () {});
  }

  function emitTo(label, event, payload) {
    return invoke("plugin:event|emit_to", { target: label, event: event, payload: payload === undefined ? null : payload }).then(function () {});
  }

  // Pages held back at start wait for this one to paint something (first contentful paint). A page
  // whose first paint is a placeholder its script replaces says so in its markup
  // (<meta name="vantle-first-frame" content="page">) and reports its own first frame through
  // __VANTLE__.painted() instead, so the held pages do not load amid its first render.
  let paintReported = false;
  function painted() {
    if (!@REPORT_PAINT@ || paintReported) return;
    paintReported = true;
    invoke(@PAINTED@).catch(function () {});
  }
  if (@REPORT_PAINT@ && typeof PerformanceObserver === "function") {
    try {
      const paints = new PerformanceObserver(function (list) {
        if (!list.getEntriesByName("first-contentful-paint").length) return;
        paints.disconnect();
        if (document.querySelector('meta[name="vantle-first-frame"][content="page"]')) return;
        painted();
      });
      paints.observe({ type: "paint", buffered: true });
    } catch (e) {}
  }

  const seal = function (name, value) {
    Object.defineProperty(window, name, { value: Object.freeze(value), writable: false, configurable: false, enumerable: false });
  };
  seal("__VANTLE_IPC__", { settle: settle, event: deliver });
  seal("__VANTLE__", { label: LABEL, settings: SETTINGS, invoke: invoke, listen: listen, emit: emit, emitTo: emitTo, painted: painted });
})();
)JS";

// Replaces the first occurrence only, and leaves the text alone when there is none. A placeholder
// used twice therefore needs two calls.
void replace(std::string& text, std::string_view what, std::string_view with) {
  const auto at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
}

}  // namespace

// Fills the template for one page. With report_paint false, painted() returns at once and no paint
// observer is created.
std::string runtime_script(std::string_view label, std::string_view invoke_key, std::string_view settings_json,
                           bool report_paint) {
  std::string script(kRuntime);
  // Values go in after the fixed placeholders and the key goes in last, so nothing in a value can be
  // mistaken for a placeholder.
  nlohmann::json settings = nlohmann::json::parse(settings_json, nullptr, false);
  // Parsing is told not to throw, so malformed text gives a discarded value. That, like an array
  // or null, becomes an empty object, and the page can always read SETTINGS as one.
  if (!settings.is_object()) settings = nlohmann::json::object();
  // Goes in bare, as a property name after a dot, so the handler name has to be a valid JavaScript
  // identifier. The texts below go in as JSON instead.
  replace(script, "@HANDLER@", kMessageHandlerName);
  // The template holds this placeholder twice, in painted() and around the observer; with one call
  // the second would remain and break the script's syntax.
  replace(script, "@REPORT_PAINT@", report_paint ? "true" : "false");
  replace(script, "@REPORT_PAINT@", report_paint ? "true" : "false");
  replace(script, "@PAINTED@", to_script_json(std::string(kPaintedCommand)));
  replace(script, "@LABEL@", to_script_json(std::string(label)));
  // "@" only occurs inside JSON strings, where \u0040 reads the same: no value can spell a placeholder.
  std::string settings_text;
  for (const char c : to_script_json(settings)) {
    if (c == '@') settings_text += "\\u0040";
    else settings_text += c;
  }
  replace(script, "@SETTINGS@", settings_text);
  replace(script, "@KEY@", to_script_json(std::string(invoke_key)));
  return script;
}

// Callback 7 with the value "true" gives "window.__VANTLE_IPC__.settle(7,true);". The value is
// pasted in as source, so the caller must pass complete JSON, with quotes around a string. An id
// that is unknown or already settled is ignored by the page.
std::string settle_script(std::uint64_t callback, const std::string& json_value) {
  return "window.__VANTLE_IPC__.settle(" + std::to_string(callback) + "," + json_value + ");";
}

// Both arguments are pasted in as source too, so the event name must arrive already quoted. In the
// page, deliver() walks a copy of the handler list, so a handler may unlisten while it runs, and
// one that throws is logged without stopping the others. An event nobody listens to is dropped.
std::string event_script(const std::string& json_event, const std::string& json_payload) {
  return "window.__VANTLE_IPC__.event(" + json_event + "," + json_payload + ");";
}

}  // namespace vantle::framework
