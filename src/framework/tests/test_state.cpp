/*
 * Exercises a registry that holds one value per type, with the small structs below serving as the
 * types. Placing answers whether the value was taken, and looking up gives access to the stored
 * value itself. Each test builds its own registry, so nothing carries over between them.
 */
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/state.h"

namespace vantle::framework {
namespace {

struct Panel {
  int shown = 0;
};
struct Tray {
  std::unique_ptr<int> handle;  // move-only state is fine
};
struct NeverPlaced {};

TEST(ManagedState, LooksValuesUpByType) {
  StateRegistry state;
  EXPECT_TRUE(state.place(Panel{3}));
  EXPECT_TRUE(state.place(Tray{std::make_unique<int>(7)}));
  EXPECT_EQ(state.get<Panel>().shown, 3);
  EXPECT_EQ(*state.get<Tray>().handle, 7);
  state.get<Panel>().shown = 4;  // the same value every time
  EXPECT_EQ(state.get<Panel>().shown, 4);
}

TEST(ManagedState, KeepsTheFirstValueOfAType) {
  StateRegistry state;
  EXPECT_TRUE(state.place(Panel{1}));
  EXPECT_FALSE(state.place(Panel{2}));
  EXPECT_EQ(state.get<Panel>().shown, 1);
}

TEST(ManagedState, AskingForATypeNeverPlacedIsAnErrorNamingTheType) {
  StateRegistry state;
  state.place(Panel{});
  EXPECT_EQ(state.try_get<NeverPlaced>(), nullptr);
  try {
    state.get<NeverPlaced>();
    FAIL() << "no error";
  } catch (const UnmanagedState& e) {
    // A substring is enough, so a namespace or other decoration around the type's name does no
    // harm.
    EXPECT_NE(std::string(e.what()).find("NeverPlaced"), std::string::npos) << e.what();
  }
}

TEST(ManagedState, IsSafeToLookUpFromSeveralThreads) {
  StateRegistry state;
  // Placed before the threads start, so they only look up; placing at the same time is not
  // covered.
  state.place(Panel{5});
  std::vector<std::thread> threads;
  std::atomic<int> seen{0};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 1000; ++k) seen += state.get<Panel>().shown == 5 ? 1 : 0;
    });
  for (auto& t : threads) t.join();
  // Four threads make 1000 lookups each; one that saw anything but 5 would add 0 and leave the sum
  // short.
  EXPECT_EQ(seen, 4000);
}

}  // namespace
}  // namespace vantle::framework
