/*
 * Connects the page's `busy_bar_*` commands to one BusyLink, which ties ownership, keeper and
 * listener together. Requests and kept drawings must both pass BusyLink::refusal, which judges the
 * URL by the address last set and the cloud origin; the keeper's callback asks again at each send.
 * register_busy_commands builds the link on its first call, and the bound bodies hold it by
 * reference. The listener learns the main window's state through query_main_window, which posts to
 * the main thread and waits for the answer.
 */
#include "main/busy_commands.h"

#include <gtk/gtk.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "busy/bar_request.h"
#include "busy/url.h"
#include "framework/main_thread.h"
#include "framework/window.h"
#include "main/app.h"
#include "main/config.h"

namespace vantle::app {

namespace {

using framework::Reply;

// Guards listening_switch(). Both are built on first use, so the switch may be installed before or
// after the link is registered.
std::mutex& switch_lock() {
  static std::mutex m;
  return m;
}
std::function<void(bool)>& listening_switch() {
  static std::function<void(bool)> f;
  return f;
}

BusyLink* g_link = nullptr;  // the app's link, once registered; never freed

// The main window as the press ledger describes it, asked on the main thread. A query that does not
// come back within a second counts as all false.
std::optional<busy::WindowState> query_main_window() {
  struct Answer {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::optional<busy::WindowState> state;
  };
  // Shared with the posted task, which may run after the wait below has given up and must still
  // find the mutex and fields alive.
  auto answer = std::make_shared<Answer>();
  framework::post_to_main([answer] {
    std::optional<busy::WindowState> state;
    framework::App* app = running_app();
    // Without an app or a main window the state stays empty, which callers can tell from the
    // all-false state of a timeout.
    if (framework::Window* w = app ? app->window("main") : nullptr) {
      busy::WindowState s;
      s.visible = w->is_visible();
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->gtk()));
      // The GdkWindow is null until the widget is realized; that counts as not minimised.
      s.minimised = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED);
      s.focused = gtk_window_is_active(w->gtk());
      state = s;
    }
    std::lock_guard lock(answer->m);
    answer->state = state;
    answer->done = true;
    answer->cv.notify_all();
  });
  std::unique_lock lock(answer->m);
  // The predicate covers an answer that came before the wait began, as well as spurious wake-ups.
  if (!answer->cv.wait_for(lock, std::chrono::seconds(1), [&] { return answer->done; })) return busy::WindowState{};
  return answer->state;
}

}  // namespace

// The keeper and listener callbacks capture `this` and use ownership_ and the address, so those
// members are declared first: they are built earlier and destroyed later. The class can't be
// copied, which keeps the captured pointer valid.
BusyLink::BusyLink(busy::Ownership ownership, busy::ListenerHooks hooks,
                   busy::ListenerTimings timings, std::chrono::milliseconds keep_period)
    : ownership_(std::move(ownership)),
      keeper_(
          [this](const busy::KeepRequest& r) {
            // The address may have changed since the drawing was kept: it goes only where requests may.
            if (refusal(r.url)) return;
            // Driven to its end on the keeper thread itself.
            (void)busy::busy_http_request({"POST", r.url, r.token, r.body}, busy::request_settings());
          },
          [this] { return ownership_.owner_is_self_or_none(); }, keep_period),
      listener_(
          [this, hooks]() mutable {
            // Set on the link's own copy before the listener is built, replacing whatever
            // may_drive the caller passed.
            hooks.may_drive = [this] { return ownership_.owner_is_self_or_none(); };
            return hooks;
          }(),
          timings) {}

void BusyLink::set_address(std::optional<std::string> address) {
  std::lock_guard lock(address_lock_);
  address_ = std::move(address);
}

// Copies the address under the lock and checks after releasing it, so the keeper thread and
// set_address hold each other up only briefly.
std::optional<std::string> BusyLink::refusal(std::string_view url) const {
  std::optional<std::string> address;
  {
    std::lock_guard lock(address_lock_);
    address = address_;
  }
  return busy::bar_destination_refusal(url, address, busy::request_settings().cloud_origin);
}

// The bodies capture `link`, and one also `runtime`, by reference; both must outlive the
// dispatcher's use of them.
void bind_busy_commands(Dispatcher& dispatcher, framework::AsyncRuntime& runtime, BusyLink& link) {
  dispatcher.bind_sync("busy_bar_address", [&link](const Args& args, const Caller&) {
    link.set_address(args.opt_str("address"));
    return Reply::success();
  });
  dispatcher.bind_sync("busy_bar_claim", [&link](const Args& args, const Caller&) {
    return Reply::success(link.ownership().claim(args.boolean("take")).to_json());
  });
  dispatcher.bind_sync("busy_bar_release", [&link](const Args&, const Caller&) {
    link.ownership().release();
    return Reply::success();
  });
  dispatcher.bind_sync("busy_bar_keep", [&link](const Args& args, const Caller&) {
    auto kept = busy::keep_request_from(args.opt_str("url"), args.opt_str("token"), args.json("body"));
    // An empty request has no URL to check and goes to the keeper as it is. A refused one returns
    // before keep(), leaving the keeper untouched.
    if (kept) {
      if (auto refused = link.refusal(kept->url)) return Reply::failure(std::move(*refused));
    }
    link.keeper().keep(std::move(kept));
    return Reply::success();
  });
  dispatcher.bind_sync("busy_bar_listen", [&link](const Args& args, const Caller&) {
    link.listener().listen(args.opt_str("address"));
    return Reply::success();
  });
  dispatcher.bind_sync("busy_bar_handled", [&link](const Args& args, const Caller&) {
    link.listener().handled(args.u64("seq"), args.str("outcome"));
    return Reply::success();
  });
  dispatcher.bind_async("busy_bar_request", [&runtime, &link](const Args& args, const Caller&,
                                                               framework::Responder respond) {
    if (auto refused = link.refusal(args.str("url"))) {
      respond(Reply::failure(std::move(*refused)));
      return;
    }
    // An absent or null body becomes no body at all, not the JSON text "null". The request takes
    // its own copies, since it is finished after this body returns.
    const nlohmann::json& body = args.json("body");
    busy::BarRequest request{args.str("method"), args.str("url"), args.opt_str("token"),
                             body.is_null() ? std::nullopt : std::optional<nlohmann::json>(body)};
    // `respond` moves into the callback, so each request is answered once: above when refused,
    // otherwise here when the outcome arrives.
    busy::busy_http_request_async(runtime.io(), std::move(request), busy::request_settings(),
                                  [respond = std::move(respond)](busy::RequestOutcome outcome) {
                                    if (const auto* answer = std::get_if<busy::BarAnswer>(&outcome))
                                      respond(Reply::success(answer->to_json()));
                                    else
                                      respond(Reply::failure(std::get<std::string>(outcome)));
                                  });
  });
}

// A later call binds the existing link again and leaves its `emit` unused.
void register_busy_commands(Dispatcher& dispatcher, framework::AsyncRuntime& runtime, framework::Emitter emit) {
  if (!g_link) {
    busy::ListenerHooks hooks;
    hooks.emit = std::move(emit);
    hooks.main_window = query_main_window;
    hooks.set_listening = [](bool on) {
      // Copied under the lock but called outside it, so a switch that calls
      // set_busy_listening_switch doesn't deadlock.
      std::function<void(bool)> f;
      {
        std::lock_guard lock(switch_lock());
        f = listening_switch();
      }
      if (f) f(on);
    };
    busy::OwnerIdentity identity{std::string(kIdentifier), std::string(kProductName)};
    g_link = new BusyLink(busy::Ownership::from_environment(std::move(identity)), std::move(hooks));
  }
  bind_busy_commands(dispatcher, runtime, *g_link);
}

// Replaces the earlier switch without calling the new one; it hears of the next change only.
void set_busy_listening_switch(std::function<void(bool)> on_switch) {
  std::lock_guard lock(switch_lock());
  listening_switch() = std::move(on_switch);
}

}  // namespace vantle::app
