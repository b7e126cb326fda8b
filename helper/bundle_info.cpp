// The helper's own bundle information: an information property list embedded in the program, in
// the ELF section ".vantle_info" (what a separate Info.plist is to an app bundle). It names the
// helper and carries the usage descriptions shown when the user is asked for access.
//
// Read it from a built program with:
//   objcopy -O binary --only-section=.vantle_info vantle-apple /dev/stdout

#include <cstddef>
#include <string_view>

namespace {

constexpr std::string_view kInfoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>com.vantle.desktop.apple</string>
	<key>CFBundleName</key>
	<string>Vantle</string>
	<key>CFBundleInfoDictionaryVersion</key>
	<string>6.0</string>
	<key>NSRemindersUsageDescription</key>
	<string>Vantle shows your reminder lists as boards and keeps the two in sync.</string>
	<key>NSRemindersFullAccessUsageDescription</key>
	<string>Vantle shows your reminder lists as boards and keeps the two in sync.</string>
	<key>NSCalendarsUsageDescription</key>
	<string>Vantle shows your calendar events so you can turn them into tasks, and can add finished sessions to a calendar.</string>
	<key>NSCalendarsFullAccessUsageDescription</key>
	<string>Vantle shows your calendar events so you can turn them into tasks, and can add finished sessions to a calendar.</string>
	<key>NSLocalNetworkUsageDescription</key>
	<string>Vantle shows your timer on a BUSY Bar on your desk, over USB or your Wi-Fi.</string>
</dict>
</plist>
)";

// The section holds exactly the list's bytes, without a closing NUL.
struct InfoBytes {
  char bytes[kInfoPlist.size()];
};

constexpr InfoBytes info_bytes() {
  InfoBytes info{};
  for (std::size_t i = 0; i < kInfoPlist.size(); ++i) info.bytes[i] = kInfoPlist[i];
  return info;
}

[[gnu::section(".vantle_info"), gnu::used]] constexpr InfoBytes kEmbeddedInfo = info_bytes();

}  // namespace
