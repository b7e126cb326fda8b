// What decides WebKit's sandbox for the web process, without running it: what is missing, how a
// probe's end reads, which paths WebKit may mount. The sandbox itself is seen from the real app in
// tests/e2e/host.test.ts.
#include <sys/wait.h>

#include <csignal>

#include <gtest/gtest.h>

#include "framework/web_sandbox.h"

namespace vantle::framework {
namespace {

// The flags say, in order, whether the variable is set, whether bwrap is there and whether the
// proxy is there. Only the first is bad news when true; no value in the answer means nothing is
// missing.
TEST(SandboxMissing, SaysWhyBeforeAnythingRuns) {
  EXPECT_EQ(sandbox_missing(false, true, true), std::nullopt);
  EXPECT_EQ(sandbox_missing(true, true, true), "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set");
  EXPECT_EQ(sandbox_missing(false, false, true), "/usr/bin/bwrap is missing (Debian's bubblewrap)");
  EXPECT_EQ(sandbox_missing(false, true, false), "/usr/bin/xdg-dbus-proxy is missing (Debian's xdg-dbus-proxy)");
}

TEST(SandboxProbeRefusal, ReadsTheEndAndWhatBwrapSaidFirst) {
  // W_EXITCODE packs an exit status and a signal into one wait status, so no process has to run.
  // Status 0 is no refusal, whatever was printed.
  EXPECT_EQ(sandbox_probe_refusal(W_EXITCODE(0, 0), "anything"), std::nullopt);
  EXPECT_EQ(sandbox_probe_refusal(W_EXITCODE(1, 0),
                                  "bwrap: No permissions to creating new namespace, likely because the kernel does not "
                                  "allow non-privileged user namespaces.\nsecond line\n"),
            "bwrap ended with status 1: bwrap: No permissions to creating new namespace, likely because the kernel "
            "does not allow non-privileged user namespaces.");
  // With nothing printed, the colon before the quoted text goes too.
  EXPECT_EQ(sandbox_probe_refusal(W_EXITCODE(1, 0), ""), "bwrap ended with status 1");
  EXPECT_EQ(sandbox_probe_refusal(W_EXITCODE(0, SIGKILL), ""), "bwrap was ended by signal 9");
  const auto long_line = sandbox_probe_refusal(W_EXITCODE(2, 0), std::string(1000, 'x'));
  ASSERT_TRUE(long_line);
  // The limit of 300 counts the quoted text alone: 1000 characters are cut to 300, and the words
  // before them come on top.
  EXPECT_EQ(long_line->size(), std::string("bwrap ended with status 2: ").size() + 300);
}

TEST(SandboxPaths, KeepsAbsoluteFoldersWebKitMayMountEachOnce) {
  // A trailing slash is dropped before comparing, so the first two entries count as one. The
  // system folders go with all that lies below them, but by whole path parts: /devices stays
  // although it begins with /dev. What is left keeps its order.
  EXPECT_EQ(sandbox_paths({"/opt/vantle/lib/vantle", "/opt/vantle/lib/vantle/", "relative/folder", "", "/", "//",
                           "/proc/self", "/sys", "/dev/dri", "/devices", "/home/ada/.cache/com.vantle.desktop"}),
            (std::vector<std::string>{"/opt/vantle/lib/vantle", "/devices", "/home/ada/.cache/com.vantle.desktop"}));
}

TEST(SandboxProbeCommand, TakesEveryNamespaceAndChangesNothing) {
  const auto command = sandbox_probe_command();
  // Stops the test here if the command is empty, since front and back of an empty vector are
  // undefined.
  ASSERT_FALSE(command.empty());
  EXPECT_EQ(command.front(), kBubblewrap);
  EXPECT_EQ(command.at(1), "--unshare-all");
  EXPECT_EQ(command.back(), "true");
}

}  // namespace
}  // namespace vantle::framework
