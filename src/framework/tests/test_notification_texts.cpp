#include <ostream>

#include <gtest/gtest.h>

#include "framework/notification.h"

namespace vantle::framework {
namespace {

struct Case {
  const char* title;
  const char* body;
  bool body_markup;  // the server reads the body as markup
  const char* summary;
  const char* sent_body;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << "title \"" << c.title << "\", body \"" << c.body << "\"" << (c.body_markup ? ", body-markup" : "");
}

class NotificationTextsFor : public ::testing::TestWithParam<Case> {};

TEST_P(NotificationTextsFor, ShowTheTextsAsWritten) {
  const Case& c = GetParam();
  const NotificationTexts got = notification_texts(c.title, c.body, c.body_markup);
  EXPECT_EQ(got.summary, c.summary);
  EXPECT_EQ(got.body, c.sent_body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotificationTextsFor,
    ::testing::Values(
        // The summary is plain text to every server.
        Case{"R&D", "", true, "R&D", ""}, Case{"R&D", "", false, "R&D", ""},
        Case{"<b>Standup</b> \"weekly\" 'Q3' a>b", "x", true, "<b>Standup</b> \"weekly\" 'Q3' a>b", "x"},
        Case{"&amp; stays &amp;", "", true, "&amp; stays &amp;", ""},
        // The body is escaped only for a server that reads it as markup.
        Case{"t", "Tom & Jerry <i>late</i> \"x\"", true, "t", "Tom &amp; Jerry &lt;i&gt;late&lt;/i&gt; &quot;x&quot;"},
        Case{"t", "Tom & Jerry <i>late</i> \"x\" 'y'", false, "t", "Tom & Jerry <i>late</i> \"x\" 'y'"},
        Case{"t", "&amp;", true, "t", "&amp;amp;"}, Case{"t", "&amp;", false, "t", "&amp;"},
        Case{"t", "Läuft seit 1:05 — ok", true, "t", "Läuft seit 1:05 — ok"},
        // No body stays no body.
        Case{"", "", true, "", ""}, Case{"", "", false, "", ""}));

}  // namespace
}  // namespace vantle::framework
