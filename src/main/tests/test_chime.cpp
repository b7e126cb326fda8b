// The chimes: which file a kind plays, and how a chime that cannot start is answered. Sound goes to a
// silent GStreamer sink here, so no test needs an audio device.
#include "main/chime.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <glib.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

namespace vantle::app {
namespace {

namespace fs = std::filesystem;

struct KindCase {
  const char* kind;
  const char* file;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KindCase. The quotes make the cases that differ only by a space, such as "break " and " break",
// readable in a failure.
void PrintTo(const KindCase& c, std::ostream* os) { *os << '"' << c.kind << '"'; }

class ChimeFileTest : public testing::TestWithParam<KindCase> {};

TEST_P(ChimeFileTest, PicksTheBreakChimeOnlyForExactlyBreak) {
  EXPECT_EQ(chime_file(GetParam().kind), GetParam().file);
}

// Near misses in case, spacing or prefix all get the bell, and so does a kind shaped like a path:
// "../../etc/passwd" gives "sounds/bell.wav", so its text never reaches the file name.
INSTANTIATE_TEST_SUITE_P(Kinds, ChimeFileTest,
                         testing::Values(KindCase{"break", "sounds/break.wav"},
                                         KindCase{"bell", "sounds/bell.wav"},
                                         KindCase{"", "sounds/bell.wav"},
                                         KindCase{"Break", "sounds/bell.wav"},
                                         KindCase{"BREAK", "sounds/bell.wav"},
                                         KindCase{"break ", "sounds/bell.wav"},
                                         KindCase{" break", "sounds/bell.wav"},
                                         KindCase{"long-break", "sounds/bell.wav"},
                                         KindCase{"../../etc/passwd", "sounds/bell.wav"}));

// The repository's own sounds folder doubles as a resource folder.
const fs::path kResources = VANTLE_SOURCE_DIR;

// Turns the default GLib main context by hand, since no main loop runs in these tests. Passing
// FALSE keeps an iteration from blocking, so the deadline is checked about every millisecond even
// when no event arrives.
bool run_until_quiet(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (ChimePlayer::playing() > 0 && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  // Counts again instead of reporting the timeout, so a chime that ends right at the deadline
  // still passes.
  return ChimePlayer::playing() == 0;
}

TEST(ChimePlayerTest, ShipsBothChimesAsPlayableWaveFiles) {
  for (const char* kind : {"bell", "break"}) {
    std::ifstream in(kResources / chime_file(kind), std::ios::binary);
    ASSERT_TRUE(in) << kind;
    // A RIFF header is a four-byte tag, a four-byte size and a four-byte form type, hence the
    // offsets 0 and 8. A shorter file leaves zero bytes here and fails the comparisons.
    std::string head(12, '\0');
    in.read(head.data(), 12);
    EXPECT_EQ(head.substr(0, 4), "RIFF") << kind;
    EXPECT_EQ(head.substr(8, 4), "WAVE") << kind;
  }
}

TEST(ChimePlayerTest, PlaysBothChimesOverEachOtherWithoutWaiting) {
  ChimePlayer player(kResources, "fakesink");
  ASSERT_EQ(player.play("bell"), std::nullopt);
  ASSERT_EQ(player.play("break"), std::nullopt);
  // The count belongs to the class, not to one player, so the chimes must run out below before
  // other tests in this process can expect 0.
  EXPECT_EQ(ChimePlayer::playing(), 2);  // both started, neither waited for
  EXPECT_TRUE(run_until_quiet(std::chrono::seconds(20)));  // each ends by itself and is released
}

TEST(ChimePlayerTest, AnswersTheMissingFileWhenTheResourceFolderHasNoSounds) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path empty = fs::temp_directory_path() / ("vantle-chime-" + std::to_string(getpid()));
  fs::create_directories(empty);
  auto error = ChimePlayer(empty, "fakesink").play("break");
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find((empty / "sounds/break.wav").string()), std::string::npos) << *error;
  EXPECT_EQ(ChimePlayer::playing(), 0);
  fs::remove_all(empty);
}

TEST(ChimePlayerTest, AnswersNoAudioOutputWhenTheOutputCannotBeMade) {
  auto error = ChimePlayer(kResources, "no-such-audio-sink").play("bell");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, kNoAudioOutput);
  EXPECT_EQ(ChimePlayer::playing(), 0);
}

// True when the desktop's audio auto-detection finds a real output on this machine.
bool machine_has_audio_output() {
  gst_init(nullptr, nullptr);
  GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr);
  if (!sink) return false;
  // The factory returns a floating reference; sinking it makes this function the owner, which the
  // final unref relies on.
  gst_object_ref_sink(sink);
  // autoaudiosink chooses its child sink on the way to READY, so there is nothing to inspect
  // before this.
  bool real = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
  if (real && GST_IS_BIN(sink)) {
    GstIterator* it = gst_bin_iterate_elements(GST_BIN(sink));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
      GstElementFactory* f = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
      // With no usable device autoaudiosink can fall back to a fakesink and still reach READY, so
      // success alone does not prove real output.
      if (f && g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)), "fakesink") == 0) real = false;
      // Drops the reference to this child before the next one is stored.
      g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
  }
  // An element must be back in NULL before its last reference goes.
  gst_element_set_state(sink, GST_STATE_NULL);
  gst_object_unref(sink);
  return real;
}

TEST(ChimePlayerTest, AnswersNoAudioOutputRatherThanPlayingIntoSilence) {
  if (machine_has_audio_output()) GTEST_SKIP() << "this machine has a sound device; nothing to check";
  auto error = ChimePlayer(kResources).play("bell");
  ASSERT_TRUE(error.has_value()) << "a chime with no output must fail so the page plays its own";
  EXPECT_EQ(*error, kNoAudioOutput);
  EXPECT_EQ(ChimePlayer::playing(), 0);
}

}  // namespace
}  // namespace vantle::app
