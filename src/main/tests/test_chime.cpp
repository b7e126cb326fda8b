// The chimes: which file a kind plays, and how a chime that cannot start is answered. Sound goes to a
// silent GStreamer sink here, so no test needs an audio device.
#include "main/chime.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <glib.h>
#include <gtest/gtest.h>

namespace vantle::app {
namespace {

namespace fs = std::filesystem;

struct KindCase {
  const char* kind;
  const char* file;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << '"' << c.kind << '"'; }

class ChimeFileTest : public testing::TestWithParam<KindCase> {};

TEST_P(ChimeFileTest, PicksTheBreakChimeOnlyForExactlyBreak) {
  EXPECT_EQ(chime_file(GetParam().kind), GetParam().file);
}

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

bool run_until_quiet(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (ChimePlayer::playing() > 0 && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return ChimePlayer::playing() == 0;
}

TEST(ChimePlayerTest, ShipsBothChimesAsPlayableWaveFiles) {
  for (const char* kind : {"bell", "break"}) {
    std::ifstream in(kResources / chime_file(kind), std::ios::binary);
    ASSERT_TRUE(in) << kind;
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
  EXPECT_EQ(ChimePlayer::playing(), 2);  // both started, neither waited for
  EXPECT_TRUE(run_until_quiet(std::chrono::seconds(20)));  // each ends by itself and is released
}

TEST(ChimePlayerTest, AnswersTheMissingFileWhenTheResourceFolderHasNoSounds) {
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

}  // namespace
}  // namespace vantle::app
