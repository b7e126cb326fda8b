// The main window's command through the dispatcher, and the window events a page hears.
#include <gtest/gtest.h>

#include <future>

#include "framework/async_runtime.h"
#include "framework/ipc.h"
#include "main/dispatcher.h"
#include "main/main_window.h"

namespace vantle::app {
namespace {

TEST(MainWindow, ShowMainWindowAnswersNullWhenNoWindowsExistYet) {
  framework::AsyncRuntime runtime;
  Dispatcher dispatcher(runtime);
  register_main_window_commands(dispatcher);
  std::promise<framework::Reply> answered;
  framework::Request request;
  request.command = "show_main_window";
  request.args = nlohmann::json::object();
  // A promise can be set only once, so a second reply would throw.
  request.respond = [&](framework::Reply reply) { answered.set_value(std::move(reply)); };
  ASSERT_TRUE(dispatcher.handle(request));
  // Blocks until the reply arrives, which allows the command to answer from another thread;
  // without a reply the test would hang here.
  const framework::Reply reply = answered.get_future().get();
  EXPECT_TRUE(reply.ok);
  EXPECT_TRUE(reply.value.is_null());
}

// An empty optional means the page has no event for that kind. Moved and Resized are listed so
// that giving them a name by accident fails the test.
TEST(MainWindow, PageHearsCloseFocusAndBlurButNotMovesOrSizes) {
  using K = framework::WindowEventKind;
  EXPECT_EQ(page_window_event(K::CloseRequested), "vantle://close-requested");
  EXPECT_EQ(page_window_event(K::Focused), "vantle://focus");
  EXPECT_EQ(page_window_event(K::Blurred), "vantle://blur");
  EXPECT_EQ(page_window_event(K::Moved), std::nullopt);
  EXPECT_EQ(page_window_event(K::Resized), std::nullopt);
}

}  // namespace
}  // namespace vantle::app
