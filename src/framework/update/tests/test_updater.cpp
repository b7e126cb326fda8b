// The update flow against a loopback hub: an unwritable folder refused before anything is fetched,
// a whole update installed with its progress heard, a cut download and a bad signature refused with
// nothing left beside the folder, a signature made for another version than the feed offers refused
// before the download, and one operation at a time.
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <boost/asio.hpp>

#include "framework/update/updater.h"

namespace vantle::framework::update {
namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// A file that is missing or cannot be opened gives an empty string, so a comparison with the
// expected content fails instead of throwing.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The length sodium reports counts the closing NUL, so the buffer is one longer than the text and
// the last resize drops it. For 64 bytes it reports 89, and 88 characters are returned, padding
// included.
std::string b64(const std::string& bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// The trusted comment of a good 0.19.0 release. The updater reads the version from its first token
// and compares it with the feed's.
const std::string kSigned0190 = "version:0.19.0 timestamp:1 file:update.tar.gz";

// A key pair in minisign's formats, made here.
struct Keys {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  // Eight bytes, the length of a minisign key id, and the same in each pair made here. A signature
  // by another pair therefore carries a matching id, and only the cryptographic check can tell the
  // two keys apart.
  std::string id = "testkey1";
  Keys() { crypto_sign_keypair(pk, sk); }
  // The inner base64 holds 42 bytes: the two of "Ed", the eight of the id and the 32 of the key.
  // The two-line text around it is then encoded once more as a whole, as the signature text is.
  std::string public_text() const {
    return b64("untrusted comment: test key\n" + b64("Ed" + id + std::string(reinterpret_cast<const char*>(pk), 32)) + "\n");
  }
  // The signature file of `message` with this trusted comment, as scripts/pack-update.sh makes it.
  std::string sign(const std::string& message, const std::string& comment) const {
    return sign_as(message, comment, comment);
  }
  // The same, with `shown` written in place of the comment that was signed (a comment edited after).
  std::string sign_as(const std::string& message, const std::string& comment, const std::string& shown) const {
    unsigned char hash[64], sig[64], global[64];
    crypto_generichash(hash, 64, reinterpret_cast<const unsigned char*>(message.data()), message.size(), nullptr, 0);
    crypto_sign_detached(sig, nullptr, hash, 64, sk);
    // Built from the signed comment, never from `shown`. When the two differ, the file's signature
    // still verifies but the global one does not.
    const std::string g = std::string(reinterpret_cast<char*>(sig), 64) + comment;
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(g.data()), g.size(), sk);
    return b64("untrusted comment: sig\n" + b64("ED" + id + std::string(reinterpret_cast<char*>(sig), 64)) +
               "\ntrusted comment: " + shown + "\n" + b64(std::string(reinterpret_cast<char*>(global), 64)) + "\n");
  }
};

// Builds a gzipped tar in memory with the two programs the fixture's config lists. The version
// goes into their contents, so archives of two versions differ and a test can see which one was
// installed.
std::string make_archive(const std::string& version) {
  std::string out;
  struct archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open(
      a, &out, nullptr,
      [](struct archive*, void* data, const void* buffer, size_t length) -> la_ssize_t {
        // Appends each block to `out`, which libarchive hands back as `data`. Returning the full
        // length says the block was consumed; a smaller number would mean a partial write.
        static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
        return static_cast<la_ssize_t>(length);
      },
      nullptr);
  for (const auto& [name, content] : std::map<std::string, std::string>{
           {"vantle-desktop", "desktop " + version + std::string(400000, 'd')}, {"vantle-apple", "apple " + version}}) {
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0755);
    // The size must be set before the header is written, because tar stores it ahead of the
    // content.
    archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
    archive_write_header(a, e);
    archive_write_data(a, content.data(), content.size());
    archive_entry_free(e);
  }
  // Closing pushes the end of the tar and the compressor's last bytes through the callback, so
  // `out` is complete only after this.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

// A loopback hub: the feed and the archive, answered as the test sets them; counts the requests.
class Hub {
 public:
  // Port 0 lets the system pick a free port, which base() reads back from the acceptor, so test
  // processes running side by side do not collide.
  Hub() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    // Started in the body, not in the initialiser list, because serve() uses stop_, mutex_ and
    // feed_, which are declared after thread_ and so are constructed later.
    thread_ = std::thread([this] { serve(); });
  }
  // The thread is usually blocked in accept(), so setting the flag alone would not end it. The
  // flag goes first and the connection after it: serve() wakes, sees stop_ and returns, and join()
  // can finish.
  ~Hub() {
    stop_ = true;
    boost::system::error_code ignored;
    tcp::socket poke(io_);
    poke.connect(acceptor_.local_endpoint(), ignored);
    thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }
  std::string endpoint() const { return base() + "/api/releases/desktop/{{target}}/{{arch}}/{{current_version}}"; }
  // Replaces the whole answer under the lock, so a test may publish again while the thread runs.
  // The strings go into the JSON unescaped and must hold no quotes or backslashes, which base64
  // and version numbers do not. A `cut` of 0 sends the archive whole.
  void publish(const std::string& version, const std::string& signature, std::string archive, std::size_t cut = 0) {
    std::lock_guard lock(mutex_);
    feed_ = R"({"version":")" + version + R"(","notes":"New.","pub_date":"","url":")" + base() +
            R"(/download","signature":")" + signature + R"("})";
    archive_ = std::move(archive);
    cut_ = cut;
  }
  int downloads() const { return downloads_; }

 private:
  // Takes one connection at a time and answers one request on it. Any path but /download gets the
  // feed, so the hub does not check how the endpoint's parts were filled in.
  void serve() {
    while (!stop_) {
      tcp::socket socket(io_);
      boost::system::error_code ec;
      acceptor_.accept(socket, ec);
      // Checked again after accept() because the connection may be the destructor's own, which
      // sends no request.
      if (ec || stop_) return;
      asio::streambuf buffer;
      asio::read_until(socket, buffer, "\r\n\r\n", ec);
      const std::string head{asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data())};
      std::string answer;
      {
        std::lock_guard lock(mutex_);
        if (head.starts_with("GET /download ")) {
          ++downloads_;
          const std::string body = cut_ ? archive_.substr(0, cut_) : archive_;
          // The length announced is that of the whole archive even when the body is cut. With a
          // cut of 5000 the client gets 5000 bytes and then the end of the connection, short of
          // what it was promised. The cut must be below the archive's size, or substr() returns
          // all of it.
          answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(archive_.size()) + "\r\n\r\n" + body;
        } else if (feed_.empty()) {
          // Until the first publish() the feed is empty and the hub says there is no update.
          answer = "HTTP/1.1 204 No Content\r\n\r\n";
        } else {
          answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(feed_.size()) + "\r\n\r\n" + feed_;
        }
      }
      asio::write(socket, asio::buffer(answer), ec);
      socket.shutdown(tcp::socket::shutdown_both, ec);
    }
  }
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  // Guards feed_, archive_ and cut_, which the test thread writes and the server thread reads. The
  // counter is atomic instead, so downloads() needs no lock.
  std::mutex mutex_;
  std::string feed_, archive_;
  std::size_t cut_ = 0;
  std::atomic<int> downloads_{0};
};

// Gives each test its own hub, key pair and folder tree. The app folder sits one level below
// root_, so whatever an update leaves next to it shows up in beside().
class UpdaterFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    // sodium_init() returns 0 the first time, 1 when already initialised and -1 on failure. Later
    // tests in the same process get 1, so the check is for 0 or more.
    ASSERT_GE(sodium_init(), 0);
    // The process id and test name keep parallel runs apart. A parameterised test's name contains
    // a slash, which puts root_ one directory deeper; create_directories makes both levels.
    root_ = fs::temp_directory_path() / ("vantle-updater-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    app_ = root_ / "vantle";
    fs::create_directories(app_);
    std::ofstream(app_ / "vantle-desktop") << "desktop old";
    std::ofstream(app_ / "vantle-apple") << "apple old";
  }
  void TearDown() override { fs::remove_all(root_); }

  // The running copy is 0.18.3, so the 0.19.0 feeds count as newer. An empty `folder` means the
  // fixture's own app folder.
  UpdaterConfig config(fs::path folder = {}) {
    return {hub_.endpoint(), keys_.public_text(), "0.18.3", "linux", "x86_64", folder.empty() ? app_ : folder,
            {"vantle-desktop", "vantle-apple"}, 10 * 1024 * 1024};
  }
  // Directory order is unspecified, so compare the result as a list only where one name is
  // expected, as the tests here do.
  std::vector<std::string> beside() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
    return names;
  }

  Hub hub_;
  Keys keys_;
  fs::path root_, app_;
};

TEST_F(UpdaterFlow, InstallsAVerifiedUpdateWithItsProgressHeard) {
  const std::string archive = make_archive("0.19.0");
  hub_.publish("0.19.0", keys_.sign(archive, kSigned0190), archive);
  Updater updater(config());
  const auto found = updater.check();
  ASSERT_TRUE(std::holds_alternative<Release>(found));
  EXPECT_EQ(std::get<Release>(found).version, "0.19.0");
  std::vector<std::uint64_t> heard;
  // The callback runs inside download(), so capturing the local vector by reference is sound.
  EXPECT_EQ(updater.download([&](std::uint64_t received, std::optional<std::uint64_t> total) {
    heard.push_back(received);
    EXPECT_EQ(total, archive.size());
  }),
            std::nullopt);
  // Must stop the test when nothing was heard, because back() on an empty vector is undefined. The
  // last report equals the full size because download() lets the final one through whatever its
  // step.
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), archive.size());
  EXPECT_EQ(updater.install(), std::nullopt);
  EXPECT_EQ(read(app_ / "vantle-apple"), "apple 0.19.0");
  EXPECT_EQ(beside(), std::vector<std::string>{"vantle"});
  // Installed: nothing more to install until the next check finds something.
  EXPECT_TRUE(updater.install());
}

TEST_F(UpdaterFlow, RefusesAnUnwritableFolderBeforeFetchingAnything) {
  const std::string archive = make_archive("0.19.0");
  hub_.publish("0.19.0", keys_.sign(archive, kSigned0190), archive);
  // The kernel lets nobody create files in /proc/self, not even root, so the refusal also holds
  // where tests run as root and permission bits would not stop them.
  Updater updater(config("/proc/self"));
  ASSERT_TRUE(std::holds_alternative<Release>(updater.check()));
  const auto refusal = updater.download();
  ASSERT_TRUE(refusal);
  EXPECT_NE(refusal->find("is not writable"), std::string::npos) << *refusal;
  // The release was found, so the count stays 0 only because download() checks the folder before
  // its request.
  EXPECT_EQ(hub_.downloads(), 0);
}

struct Refused {
  const char* name;
  bool bad_signature;
  std::size_t cut;
  const char* text;
};

class UpdaterRefusals : public UpdaterFlow, public ::testing::WithParamInterface<Refused> {};

TEST_P(UpdaterRefusals, LeaveTheFolderAndNothingBeside) {
  const std::string archive = make_archive("0.19.0");
  const std::string other = make_archive("0.19.1");
  // The bad signature is a genuine one for the other archive, with the right key and comment.
  // check() therefore accepts it, and the mismatch appears only when the downloaded file itself is
  // verified.
  hub_.publish("0.19.0", keys_.sign(GetParam().bad_signature ? other : archive, kSigned0190), archive, GetParam().cut);
  Updater updater(config());
  ASSERT_TRUE(std::holds_alternative<Release>(updater.check()));
  EXPECT_EQ(updater.download(), std::string(GetParam().text));
  // install() returns a refusal here, since a failed download is never recorded as ready to
  // install.
  EXPECT_TRUE(updater.install());
  EXPECT_EQ(read(app_ / "vantle-apple"), "apple old");
  EXPECT_EQ(beside(), std::vector<std::string>{"vantle"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, UpdaterRefusals,
    ::testing::Values(
        Refused{"BadSignature", true, 0, "The update\u2019s signature does not match Vantle\u2019s key, so it was not installed."},
        Refused{"CutShort", false, 5000, "The download of Vantle 0.19.0 was cut short, so it was not installed."}),
    [](const auto& info) { return std::string(info.param.name); });

// What the feed offers beside the archive's signature, and what the check then says.
struct Offer {
  const char* name;
  const char* feed_version;
  const char* archive_version;  // the build the archive holds
  // The signature published with it.
  std::function<std::string(const Keys& ours, const Keys& other, const std::string& archive)> signature;
  std::optional<std::string> refusal;  // nothing: "up to date"
};

class UpdaterOffers : public UpdaterFlow, public ::testing::WithParamInterface<Offer> {};

TEST_P(UpdaterOffers, AreRefusedBeforeAnythingIsFetchedAndLeaveTheFolder) {
  const auto& offer = GetParam();
  const std::string archive = make_archive(offer.archive_version);
  // An unrelated pair with the same id, for the row signed by another key.
  Keys other;
  hub_.publish(offer.feed_version, offer.signature(keys_, other, archive), archive);
  const auto before = read(app_ / "vantle-desktop") + read(app_ / "vantle-apple");
  Updater updater(config());
  const auto found = updater.check();
  // A refusal must come back as text, while a feed that offers nothing newer is not an error and
  // gives monostate.
  if (offer.refusal) {
    ASSERT_TRUE(std::holds_alternative<std::string>(found));
    EXPECT_EQ(std::get<std::string>(found), *offer.refusal);
  } else {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(found));
  }
  // Nothing was taken to be downloaded or installed.
  EXPECT_EQ(updater.download(), std::string("There is no update to download: check for updates first."));
  EXPECT_TRUE(updater.install());
  EXPECT_EQ(hub_.downloads(), 0);
  EXPECT_EQ(read(app_ / "vantle-desktop") + read(app_ / "vantle-apple"), before);
  EXPECT_EQ(beside(), std::vector<std::string>{"vantle"});
}

// In the last two rows the feed itself offers nothing newer than 0.18.3, so check() answers before
// it looks at the signature. The other rows offer 0.19.0 and fail on the signature or on the
// version it names.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdaterOffers,
    ::testing::Values(
        Offer{"AnOlderSignedBuildOfferedAsNewer", "0.19.0", "0.17.9",
              [](const Keys& k, const Keys&, const std::string& a) { return k.sign(a, "version:0.17.9 file:v.tar.gz"); },
              "This update\u2019s signature is for version 0.17.9, not 0.19.0."},
        Offer{"TheRunningBuildOfferedAsNewer", "0.19.0", "0.18.3",
              [](const Keys& k, const Keys&, const std::string& a) { return k.sign(a, "version:0.18.3"); },
              "This update\u2019s signature is for version 0.18.3, not 0.19.0."},
        Offer{"ATrustedCommentForAnotherVersion", "0.19.0", "0.19.0",
              [](const Keys& k, const Keys&, const std::string& a) { return k.sign(a, "version:0.19.1"); },
              "This update\u2019s signature is for version 0.19.1, not 0.19.0."},
        Offer{"ATrustedCommentEditedToTheFeedsVersion", "0.19.0", "0.17.9",
              [](const Keys& k, const Keys&, const std::string& a) {
                // Shows 0.19.0 over a signature made for 0.17.9. The refusal speaks of the key and
                // not of the version, because the comment is verified before its version is read.
                return k.sign_as(a, "version:0.17.9", "version:0.19.0");
              },
              "The update\u2019s signature does not match Vantle\u2019s key, so it was not installed."},
        Offer{"ASignatureNamingNoVersion", "0.19.0", "0.19.0",
              [](const Keys& k, const Keys&, const std::string& a) { return k.sign(a, "timestamp:1 file:update.tar.gz"); },
              "This update\u2019s signature names no version, so it was not installed."},
        Offer{"AnotherKey", "0.19.0", "0.19.0",
              [](const Keys&, const Keys& other, const std::string& a) { return other.sign(a, "version:0.19.0"); },
              "The update\u2019s signature does not match Vantle\u2019s key, so it was not installed."},
        Offer{"TheRunningVersionItself", "0.18.3", "0.18.3",
              [](const Keys& k, const Keys&, const std::string& a) { return k.sign(a, "version:0.18.3"); }, std::nullopt},
        Offer{"AnOlderVersionSignedAsItIs", "0.17.9", "0.17.9",
              [](const Keys& k, const Keys&, const std::string& a) { return k.sign(a, "version:0.17.9"); }, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdaterFlow, ARefusedCheckForgetsTheReleaseFoundBefore) {
  const std::string genuine = make_archive("0.19.0");
  hub_.publish("0.19.0", keys_.sign(genuine, kSigned0190), genuine);
  Updater updater(config());
  ASSERT_TRUE(std::holds_alternative<Release>(updater.check()));
  const std::string older = make_archive("0.17.9");
  // The older archive is correctly signed for its own version, and the feed still says 0.19.0.
  // Only the signed version gives it away, and that refusal must also clear the release found by
  // the first check.
  hub_.publish("0.19.0", keys_.sign(older, "version:0.17.9"), older);
  EXPECT_EQ(std::get<std::string>(updater.check()), "This update\u2019s signature is for version 0.17.9, not 0.19.0.");
  EXPECT_EQ(updater.download(), std::string("There is no update to download: check for updates first."));
  EXPECT_EQ(hub_.downloads(), 0);
  EXPECT_EQ(read(app_ / "vantle-apple"), "apple old");
}

// Nothing is published, so the hub answers 204. The two incomplete configs are refused before any
// request is made, each with its own text.
TEST_F(UpdaterFlow, AnswersNothingNewerAndTellsABuildWithoutFeedOrKey) {
  Updater current(config());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(current.check()));
  EXPECT_EQ(current.download(), std::string("There is no update to download: check for updates first."));
  auto no_feed = config();
  no_feed.endpoint.clear();
  EXPECT_EQ(std::get<std::string>(Updater(no_feed).check()), "This build of Vantle has no update feed.");
  auto no_key = config();
  no_key.public_key.clear();
  EXPECT_EQ(std::get<std::string>(Updater(no_key).check()),
            "This build of Vantle has no update key, so it cannot install updates.");
}

TEST_F(UpdaterFlow, RunsOneOperationAtATime) {
  Updater updater(config());
  EXPECT_TRUE(updater.try_begin());
  EXPECT_FALSE(updater.try_begin());
  // Without this call the next try_begin() would fail too: the flag is cleared only by end().
  updater.end();
  EXPECT_TRUE(updater.try_begin());
}

}  // namespace
}  // namespace vantle::framework::update
