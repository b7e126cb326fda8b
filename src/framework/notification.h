#pragma once
// Desktop notifications. A notification server shows the summary as plain text always, and reads the
// body as markup only when it says so among its capabilities ("body-markup"); otherwise the body is
// plain text too. The page's texts are shown as written either way: escaped only where markup is read.

#include <optional>
#include <string>
#include <string_view>

namespace vantle::framework {

struct NotificationTexts {
  std::string summary;
  std::string body;  // empty: the notification has no body
};

// The texts to hand to the server for a title and body as the page wrote them. Pure.
NotificationTexts notification_texts(std::string_view title, std::string_view body, bool server_reads_body_markup);

// Asks the server whether it reads the body as markup, then shows the notification through libnotify
// (notify_init must have run). nullopt when shown, else why not.
std::optional<std::string> show_notification(std::string_view title, std::string_view body);

}  // namespace vantle::framework
