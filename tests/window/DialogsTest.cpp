// Boxes the desktop way: the caption is the primary text, the text the secondary one, the
// technical reason sits behind "Show Details...", and nothing from a server becomes markup.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>

#include "window/QtDialogs.h"

namespace window_tests {
namespace {

TEST(Dialogs, CaptionIsThePrimaryTextAndDetailsSitBehindTheirButton) {
  const struct {
    const char* what;
    std::u16string text;
    std::u16string caption;
    std::u16string details;
    QString informative;
  } cases[] = {
      {"failed download", u"data\\a.dat", u"Unable to download...",
       u"GET http://h/a.dat.bz2: HTTP status 404", "data\\a.dat"},
      {"empty text", u"", u"Unable to download...", u"GET http://h/files.xml: refused", ""},
      {"markup from a server", u"<b>busy</b><img src='x'>", u"BZ_Error: -5", u"",
       "<b>busy</b><img src='x'>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto box =
        window::BuildMessageBox(c.text, c.caption, engine::DialogIcon::Error, c.details);
    const QString caption = QString::fromStdU16String(c.caption);
    EXPECT_EQ(box->windowTitle(), caption);
    EXPECT_EQ(box->text(), "<b>" + caption.toHtmlEscaped() + "</b>");
    EXPECT_EQ(box->informativeText(), c.informative);
    EXPECT_EQ(box->detailedText(), QString::fromStdU16String(c.details));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    if (!c.informative.isEmpty()) {
      const auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel");
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
  }
}

}  // namespace
}  // namespace window_tests
