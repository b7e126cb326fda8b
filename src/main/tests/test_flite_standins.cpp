#include "main/flite_standins.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include "main/build_settings.h"

namespace vantle::app {
namespace {

namespace fs = std::filesystem;

std::string command_output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  pclose(pipe);
  return out;
}

// The build-id readelf finds in a file on disk.
std::string build_id_on_disk(const std::string& file) {
  std::smatch match;
  const std::string notes = command_output("readelf -n '" + file + "'");
  return std::regex_search(notes, match, std::regex("Build ID: ([0-9a-f]+)")) ? match[1].str() : std::string();
}

// LD_LIBRARY_PATH as a test found it, put back after.
class SearchPath : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* value = std::getenv("LD_LIBRARY_PATH")) before_ = value;
  }
  void TearDown() override {
    if (before_)
      setenv("LD_LIBRARY_PATH", before_->c_str(), 1);
    else
      unsetenv("LD_LIBRARY_PATH");
  }
  std::optional<std::string> before_;
};

TEST(LoadedBuildId, IsTheOneTheLoadedFileCarries) {
  // libc, found through a function it defines, and libwebkit2gtk, which this test links as the app does.
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&fopen), &info), 0);
  ASSERT_NE(info.dli_fname, nullptr);
  const std::string libc_id = build_id_on_disk(info.dli_fname);
  ASSERT_FALSE(libc_id.empty()) << info.dli_fname;
  EXPECT_EQ(loaded_build_id("/libc.so"), libc_id);

  ASSERT_GE(webkit_get_major_version(), 2u);  // linked, and so loaded, as the app loads it
  void* webkit = dlopen("libwebkit2gtk-4.1.so.0", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(webkit, nullptr);
  ASSERT_NE(dladdr(dlsym(webkit, "webkit_web_view_new"), &info), 0);
  EXPECT_EQ(loaded_build_id("/libwebkit2gtk-4.1.so"), build_id_on_disk(fs::canonical(info.dli_fname).string()));
  EXPECT_NE(loaded_build_id("/libwebkit2gtk-4.1.so"), libc_id);
  dlclose(webkit);

  EXPECT_EQ(loaded_build_id("/no-such-library.so"), "");
}

TEST(FliteStandinsFit, OnlyTheLibraryTheyWereMadeForAndOnlyWhenThere) {
  const fs::path root = fs::temp_directory_path() / ("vantle-standins-" + std::to_string(getpid()));
  fs::remove_all(root);
  const fs::path folder = root / "flite-standins";
  const fs::path colon = root / "a:b" / "flite-standins";
  const fs::path empty = root / "empty";
  for (const fs::path& f : {folder, colon, empty}) fs::create_directories(f);
  for (const fs::path& f : {folder, colon}) std::ofstream(f / "libflite.so.1") << "x";

  struct Case {
    const char* what;
    std::string made_for, loaded;
    fs::path folder;
    bool fits;
  };
  const Case cases[] = {
      {"made for the loaded one", "8cb776b2", "8cb776b2", folder, true},
      {"made for another", "8cb776b2", "0123abcd", folder, false},
      {"none made", "", "", folder, false},
      {"nothing loaded", "8cb776b2", "", folder, false},
      {"library missing", "8cb776b2", "8cb776b2", empty, false},
      {"folder missing", "8cb776b2", "8cb776b2", root / "gone", false},
      {"relative folder", "8cb776b2", "8cb776b2", fs::path("flite-standins"), false},
      {"':' splits the search path", "8cb776b2", "8cb776b2", colon, false},
  };
  for (const Case& c : cases) EXPECT_EQ(flite_standins_fit(c.made_for, c.loaded, c.folder), c.fits) << c.what;
  fs::remove_all(root);
}

// The real app folder's stand-ins against the libwebkit2gtk this test loaded: offered first on the search
// path, before what the user had, and taken back to exactly that.
TEST_F(SearchPath, OfferedForTheLoadedWebKitAndTakenBack) {
  const fs::path folder = VANTLE_FLITE_STANDINS_DIR;
  if (flite_standins_build_id().empty()) GTEST_SKIP() << "this build made no stand-ins (see the configure log)";
  ASSERT_GE(webkit_get_major_version(), 2u);
  setenv("LD_LIBRARY_PATH", "/users/own", 1);
  ASSERT_TRUE(offer_flite_standins(folder.parent_path()));
  EXPECT_EQ(std::string(std::getenv("LD_LIBRARY_PATH")), folder.string() + ":/users/own");
  withdraw_flite_standins();
  EXPECT_STREQ(std::getenv("LD_LIBRARY_PATH"), "/users/own");

  unsetenv("LD_LIBRARY_PATH");
  ASSERT_TRUE(offer_flite_standins(folder.parent_path()));
  EXPECT_EQ(std::string(std::getenv("LD_LIBRARY_PATH")), folder.string());
  withdraw_flite_standins();
  EXPECT_EQ(std::getenv("LD_LIBRARY_PATH"), nullptr);

  // A folder without them: nothing offered, nothing changed.
  setenv("LD_LIBRARY_PATH", "/users/own", 1);
  EXPECT_FALSE(offer_flite_standins(fs::temp_directory_path()));
  EXPECT_STREQ(std::getenv("LD_LIBRARY_PATH"), "/users/own");
}

using VoiceRegister = void* (*)(const char*);
using TextToWave = void* (*)(const char*, void*);
using Delete = void (*)(void*);
using Resample = void (*)(void*, int);

// The stand-in as WebKit's processes load it: it takes its folder back off the search path (so their
// children never meet it), and whatever WebKit would do with its answers works and is silent.
TEST_F(SearchPath, StandinForgetsItsFolderAndAnswersWithSilence) {
  const fs::path folder = VANTLE_FLITE_STANDINS_DIR;
  if (flite_standins_build_id().empty()) GTEST_SKIP() << "this build made no stand-ins (see the configure log)";
  setenv("LD_LIBRARY_PATH", (folder.string() + ":/users/own").c_str(), 1);
  void* standin = dlopen((folder / "libflite.so.1").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(standin, nullptr) << dlerror();
  EXPECT_STREQ(std::getenv("LD_LIBRARY_PATH"), "/users/own");

  const auto voice_of = reinterpret_cast<VoiceRegister>(dlsym(standin, "register_cmu_us_kal"));
  const auto to_wave = reinterpret_cast<TextToWave>(dlsym(standin, "flite_text_to_wave"));
  const auto resample = reinterpret_cast<Resample>(dlsym(standin, "cst_wave_resample"));
  const auto delete_wave = reinterpret_cast<Delete>(dlsym(standin, "delete_wave"));
  const auto delete_voice = reinterpret_cast<Delete>(dlsym(standin, "delete_voice"));
  ASSERT_TRUE(voice_of && to_wave && resample && delete_wave && delete_voice);
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(voice_of), &info), 0);
  EXPECT_EQ(fs::path(info.dli_fname).parent_path(), folder) << "the stand-in's own, not flite's";

  void* voice = voice_of(nullptr);
  ASSERT_NE(voice, nullptr);
  const char* name = *static_cast<const char**>(voice);  // a voice's name leads it
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "kal");  // the name flite gives the voice
  struct Wave {
    const char* type;
    int sample_rate, num_samples, num_channels;
    short* samples;
  };
  auto* wave = static_cast<Wave*>(to_wave("Hello", voice));
  ASSERT_NE(wave, nullptr);
  resample(wave, 48000);
  EXPECT_EQ(wave->sample_rate, 48000);
  ASSERT_GE(wave->num_samples, 0);
  for (int i = 0; i < wave->num_samples * wave->num_channels; ++i) EXPECT_EQ(wave->samples[i], 0);
  delete_wave(wave);
  delete_voice(voice);
  dlclose(standin);

  // A search path the app did not lead with the folder stays as it was.
  setenv("LD_LIBRARY_PATH", ("/users/own:" + folder.string()).c_str(), 1);
  void* again = dlopen((folder / "libflite.so.1").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(again, nullptr) << dlerror();
  EXPECT_EQ(std::string(std::getenv("LD_LIBRARY_PATH")), "/users/own:" + folder.string());
  dlclose(again);
}

}  // namespace
}  // namespace vantle::app
