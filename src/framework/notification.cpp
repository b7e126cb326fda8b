/*
 * Shows a desktop notification through libnotify: the server's capabilities are asked for first,
 * the texts are prepared to suit the answer, and then the notification is shown or its error text
 * returned.
 */
#include "framework/notification.h"

#include <cstring>

#include <glib.h>
#include <libnotify/notify.h>

#include "framework/gobj.h"

namespace vantle::framework {

NotificationTexts notification_texts(std::string_view title, std::string_view body, bool server_reads_body_markup) {
  NotificationTexts texts{std::string(title), std::string(body)};
  // The "<" in a body "a < b" goes out as an entity where markup is read; the summary stays as it
  // is.
  if (server_reads_body_markup && !body.empty())
    texts.body = take_string(g_markup_escape_text(body.data(), static_cast<gssize>(body.size())));
  return texts;
}

namespace {

bool server_reads_body_markup() {
  GList* caps = notify_get_server_caps();
  bool markup = false;
  for (GList* c = caps; c; c = c->next)
    if (c->data && std::strcmp(static_cast<const char*>(c->data), "body-markup") == 0) markup = true;
  // The caller owns both the list and its strings. A null list leaves markup false.
  g_list_free_full(caps, g_free);
  return markup;
}

}  // namespace

std::optional<std::string> show_notification(std::string_view title, std::string_view body) {
  const NotificationTexts texts = notification_texts(title, body, server_reads_body_markup());
  GPtr<NotifyNotification> note(
      notify_notification_new(texts.summary.c_str(), texts.body.empty() ? nullptr : texts.body.c_str(), nullptr));
  ErrorOut error;
  if (!notify_notification_show(note.get(), error.out())) return "the notification could not be shown: " + error.message();
  return std::nullopt;
}

}  // namespace vantle::framework
