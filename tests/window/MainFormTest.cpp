// The launcher's windows, built from the launcher's own resources, driven as a player would.

#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

#include "components/ColourKey.h"
#include "components/PngPack.h"
#include "skin/FormLayout.h"
#include "skin/SkinPictures.h"
#include "support/FaultyServer.h"
#include "window/WindowFixture.h"  // IWYU pragma: keep
#include "window/WindowShape.h"

namespace window_tests {
namespace {

using window::TMainForm;

QString Name(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

TEST_F(WindowFixture, FormControlsStandWhereTheFormPutsThem) {
  CreateWindows();
  // Hidden by the form: the forum button, the browser panel until it shows a page, and the
  // language buttons unless the operator shows them.
  auto hidden = [](const skin::FormControl& control) {
    return control.name == "ForumBtn" || control.kind == skin::ControlKind::Panel ||
           control.kind == skin::ControlKind::LanguageButton;
  };
  std::vector<std::string> formOrder;
  for (const skin::FormControl& control : skin::kFormControls) {
    SCOPED_TRACE(control.name);
    const auto* widget = Fg().findChild<QWidget*>(Name(control.name), Qt::FindDirectChildrenOnly);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), QRect(control.left, control.top, control.width, control.height));
    EXPECT_EQ(widget->isHidden(), hidden(control));
    if (const auto* button = dynamic_cast<const components::TImgBtn*>(widget)) {
      EXPECT_EQ(button->FramesCount(), control.framesCount);
    }
    formOrder.emplace_back(control.name);
  }
  // The form's order is the order the controls are stacked in.
  std::vector<std::string> stacked;
  for (const QObject* child : Fg().children()) {
    if (const std::string name = child->objectName().toStdString();
        skin::FindControl(name) != nullptr) {
      stacked.push_back(name);
    }
  }
  EXPECT_EQ(stacked, formOrder);
  // Every picture the window reads fits the control it goes to.
  auto formPicture = [&](const std::string& key) {
    QImage image;
    if (const auto bytes = resources.Find(platform::ResourceType::RcData,
                                          std::string(skin::kFormPicturePrefix) + key)) {
      image.loadFromData(bytes->data(), static_cast<int>(bytes->size()), "PNG");
    }
    return image;
  };
  auto expectFits = [&](const skin::SkinPicture& picture, const QImage& image) {
    const auto* control =
        Fg().findChild<QWidget*>(Name(picture.control), Qt::FindDirectChildrenOnly);
    ASSERT_NE(control, nullptr) << picture.key;
    skin::PictureSize place = picture.size;
    place.width = static_cast<std::uint32_t>(control->width());
    place.height = static_cast<std::uint32_t>(control->height());
    EXPECT_FALSE(image.isNull()) << picture.key;
    EXPECT_TRUE(skin::Fits(place, static_cast<std::uint32_t>(image.width()),
                           static_cast<std::uint32_t>(image.height())))
        << picture.key << " is " << image.width() << "x" << image.height() << ", needs "
        << skin::Describe(place);
  };
  for (const skin::SkinPicture& picture : skin::PackPictures()) {
    expectFits(picture, Fg().pack.GetImage(std::stoi(picture.key)));
  }
  for (const skin::SkinPicture& picture : skin::FormPictures()) {
    expectFits(picture, formPicture(picture.key));
  }
  EXPECT_EQ(Fg().StartBtn->Interval(), 30u);
  EXPECT_EQ(Fg().downloadStatus->alignment() & Qt::AlignRight, Qt::AlignRight);
  EXPECT_EQ(Fg().lblStatus->font().family(), "Quattrocento");
  // The background window is there only where its picture is not fully transparent.
  EXPECT_TRUE(background->mask().contains(QPoint(400, 300)));
  EXPECT_FALSE(background->mask().contains(QPoint(2, 597)));
  // The background window keeps only its picture.
  for (const QWidget* child : background->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_TRUE(child->isWindow()) << child->objectName().toStdString();  // only the foreground
  }
  EXPECT_EQ(background->size(), QSize(skin::kWindowWidth, skin::kWindowHeight));
  WaitForRun();
}

TEST_F(WindowFixture, AnUpdateRunDrivesTheWidgetsToTheirEndState) {
  CreateWindows();
  EXPECT_FALSE(Fg().StartBtn->Enabled());
  WaitForRun();
  EXPECT_EQ(testing_support::ReadFile(folder / "data/b.dat"), "bravo");
  EXPECT_EQ(Fg().lblStatus->Tag(), engine::kMsgMayStart);
  EXPECT_EQ(Fg().lblStatus->text(), "You may start the game");
  EXPECT_TRUE(Fg().downloadStatus->isHidden());
  EXPECT_TRUE(Fg().speedStatus->isHidden());
  for (const auto* bar : {Fg().file_progress, Fg().total_progress}) {
    EXPECT_EQ(bar->Position(), 1);
    EXPECT_EQ(bar->Max(), 1);
  }
  EXPECT_TRUE(Fg().StartBtn->Enabled());
  EXPECT_TRUE(Fg().FullCheckBtn->Enabled());
  EXPECT_EQ(dialogs.Boxes().size(), 0u);

  // The full-check button: both buttons off at once, a new run, which finds all current.
  Fg().FullCheckBtnClick();
  EXPECT_FALSE(Fg().StartBtn->Enabled());
  EXPECT_FALSE(Fg().FullCheckBtn->Enabled());
  WaitForRun();
  EXPECT_EQ(Fg().lblStatus->text(), "All files are up to date");
  EXPECT_TRUE(Fg().FullCheckBtn->Enabled());
}

// The window draws the state a run hands over in the texts the launcher has always shown, in the
// language the player chose.
TEST_F(WindowFixture, TheRunsStateIsDrawnInTheLaunchersOwnTexts) {
  CreateWindows();
  WaitForRun();
  auto state = [](engine::RunPhase phase, engine::StatusLine status,
                  std::optional<engine::Count> bytes, std::optional<double> rate, bool shown) {
    engine::RunState made;
    made.phase = phase;
    made.status = std::move(status);
    made.bytes = bytes;
    made.rate = rate;
    made.progressShown = shown;
    return made;
  };
  const struct {
    const char* what;
    bool portuguese;
    engine::RunState state;
    QString status, download, speed;
  } cases[] = {
      {"the list", false,
       state(engine::RunPhase::List, {8, 8, u""}, engine::Count{100000, 1200000}, 2.3e6, true),
       "Downloading updates list", "0.1 MB of 1.2 MB", "2.3 MB/s"},
      {"a file", false,
       state(engine::RunPhase::Download, {-4, -4, u"data/a.dat"},
             engine::Count{12000000, 345000000}, 999, true),
       "Downloading data/a.dat", "12 MB of 345 MB (3%)", "999 B/s"},
      {"a file, in Portuguese", true,
       state(engine::RunPhase::Download, {-4, -4, u"data/a.dat"},
             engine::Count{1500000000, 3400000000}, std::nullopt, true),
       "Baixando data/a.dat", "1.5 GB of 3.4 GB (44%)", ""},
      {"the end", false,
       state(engine::RunPhase::Done, {6, 6, u""}, std::nullopt, std::nullopt, false),
       "You may start the game", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.portuguese) {
      Fg().secondlangBtnClick();
    } else {
      Fg().engBtnClick();
    }
    Fg().ApplyFields(c.state);
    EXPECT_EQ(Fg().lblStatus->text(), c.status);
    EXPECT_EQ(Fg().lblStatus->Tag(), c.state.status.tag);
    EXPECT_EQ(Fg().downloadStatus->text(), c.download);
    EXPECT_EQ(Fg().speedStatus->text(), c.speed);
    EXPECT_EQ(Fg().downloadStatus->isHidden(), !c.state.progressShown);
    EXPECT_EQ(Fg().speedStatus->isHidden(), !c.state.progressShown);
  }
}

// A status the run clears keeps the Tag of the message before it: the line is empty, and a
// language change shows that message again, in the new language.
TEST_F(WindowFixture, AClearedStatusComesBackWithALanguageChange) {
  CreateWindows();
  WaitForRun();
  engine::RunState state = Fg().Applied();
  state.phase = engine::RunPhase::Check;
  state.status = {1, 1, u""};
  Fg().ApplyFields(state);
  EXPECT_EQ(Fg().lblStatus->text(), "Checking files, please wait...");
  state.status.shown = 0;
  Fg().ApplyFields(state);
  EXPECT_EQ(Fg().lblStatus->text(), "");
  EXPECT_EQ(Fg().lblStatus->Tag(), 1);
  Fg().secondlangBtnClick();
  EXPECT_EQ(Fg().lblStatus->text(), "Verificando os arquivos...");
}

// The taskbar's value is read back from the total bar once its position is set and before its
// maximum is: when one state moves both, the taskbar still gets the maximum before it.
TEST_F(WindowFixture, TheTaskbarReadsTheTotalBarBackAfterItsPosition) {
  class RecordingTaskbar final : public window::Taskbar {
   public:
    explicit RecordingTaskbar(std::vector<std::string>& calls) : calls_(calls) {}
    void SetProgressState(State state) override {
      calls_.push_back(state == State::Normal ? "normal" : "none");
    }
    void SetProgressValue(std::int64_t completed, std::int64_t total) override {
      calls_.push_back(std::to_string(completed) + "/" + std::to_string(total));
    }

   private:
    std::vector<std::string>& calls_;
  };
  std::vector<std::string> calls;
  environment.createTaskbar = [&calls] { return std::make_unique<RecordingTaskbar>(calls); };
  CreateWindows();
  WaitForRun();
  calls.clear();
  engine::RunState state = Fg().Applied();
  state.overall = {0, 100};
  Fg().ApplyFields(state);
  state.taskbarProgress = true;
  state.overall = {250, 500};
  Fg().ApplyFields(state);
  state.overall = {300, 500};
  Fg().ApplyFields(state);
  state.taskbarProgress = false;
  state.overall = {1, 1};
  Fg().ApplyFields(state);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"0/1", "250/100", "normal", "300/500", "1/500", "none"}));
}

// The status line keeps its place from the form, across the upper bar's top rows, and lies above
// the bar as the form's order has it: its text's lower rows stay on the screen however often a
// download repaints the bar beneath.
TEST_F(WindowFixture, TheStatusLineLiesAboveTheUpperBar) {
  CreateWindows();
  WaitForRun();
  EXPECT_EQ(Fg().lblStatus->geometry(), QRect(242, 322, 419, 15));
  const QRect overlap = Fg().lblStatus->geometry().intersected(Fg().file_progress->geometry());
  ASSERT_EQ(overlap, QRect(242, 334, 419, 3));
  Fg().show();
  // What the screen shows there (the window's backing store), once the bar has moved often.
  auto shownOverTheBar = [&](const std::u16string& status) {
    Fg().lblStatus->SetCaption(status);
    Fg().file_progress->SetMax(400);
    for (int position = 0; position <= 400; ++position) {
      Fg().file_progress->SetPosition(position);
      if (position % 40 == 0) {
        QElapsedTimer waited;  // the window repaints at most every 20 ms
        waited.start();
        ui.ProcessUntil([&] { return waited.elapsed() > 30; });
      }
    }
    return Fg().screen()->grabWindow(Fg().winId()).toImage().copy(overlap);
  };
  const QImage barAlone = shownOverTheBar(u"");
  const QImage withText = shownOverTheBar(u"Quietly upgrading: jpgqy jpgqy jpgqy jpgqy jpgqy");
  EXPECT_FALSE(withText == barAlone) << "the bar is painted over the status line's descenders";
}

// A text longer than its label is shortened where it is painted, in the middle, so that a long
// path keeps the message before it and the file's name; the caption keeps the whole text. A text
// that fits is painted as it always was.
TEST_F(WindowFixture, ALabelShortensWhatDoesNotFitOnlyWherePainted) {
  CreateWindows();
  WaitForRun();
  window::TLabel& status = *Fg().lblStatus;
  const std::u16string fits = u"You may start the game";
  const std::u16string tooLong =
      u"Downloading data/" + std::u16string(200, u'a') + u"/landscape-quillmoor.pak";
  for (const std::u16string& caption : {fits, tooLong}) {
    status.SetCaption(caption);
    EXPECT_EQ(status.Caption(), caption);
    // A plain label of the same place, font and colour, given the text as it should be painted.
    QLabel plain;
    plain.setGeometry(status.geometry());
    plain.setFont(status.font());
    plain.setPalette(status.palette());
    plain.setAlignment(status.alignment());
    plain.setAttribute(Qt::WA_TranslucentBackground);
    const QString text = QString::fromStdU16String(caption);
    plain.setText(caption == fits ? text
                                  : status.fontMetrics().elidedText(text, Qt::ElideMiddle,
                                                                    status.contentsRect().width()));
    EXPECT_EQ(status.grab().toImage(), plain.grab().toImage())
        << engine::Utf16ToUtf8(caption).substr(0, 40);
  }
  EXPECT_TRUE(status.ShownText().endsWith("landscape-quillmoor.pak"));
  EXPECT_TRUE(status.ShownText().startsWith("Downloading data/"));
}

TEST_F(WindowFixture, ShapeAndDragMap) {
  CreateWindows();
  const QRegion& shape = Fg().Shape();
  EXPECT_FALSE(shape.contains(QPoint(780, 15)));  // the browser panel, while it shows no page
  EXPECT_FALSE(shape.contains(QPoint(517, 40)));  // the hidden forum button
  EXPECT_TRUE(shape.contains(QPoint(300, 328)));  // the status label
  EXPECT_FALSE(shape.contains(QPoint(20, 580)));  // outside every control
  // Fully transparent pixels of a button's picture are cut out of the shape.
  const QImage& close = Fg().CloseBtn->Shown().image;
  ASSERT_TRUE(close.hasAlphaChannel());
  for (QPoint p : {QPoint(0, 0), QPoint(19, 12)}) {
    EXPECT_EQ(shape.contains(Fg().CloseBtn->pos() + p), qAlpha(close.pixel(p)) != 0) << p.x();
  }

  const struct {
    QPoint at;
    TMainForm::Hit hit;
    bool fromForeground;
  } hits[] = {
      {{300, 328}, TMainForm::Hit::Caption, true},  // a label
      {{400, 345}, TMainForm::Hit::Caption, true},  // a progress bar
      {{730, 95}, TMainForm::Hit::Client, false},   // a button keeps its clicks
      {{20, 580}, TMainForm::Hit::Client, false},   // nothing draggable there
  };
  for (const auto& h : hits) {
    EXPECT_EQ(Fg().HitTest(h.at), h.hit) << h.at.x() << "," << h.at.y();
    EXPECT_EQ(background->DragFromForeground(), h.fromForeground);
  }
  Fg().HitTest({300, 328});
  EXPECT_EQ(background->HitTest({5, 5}), TMainForm::Hit::Caption);
  EXPECT_FALSE(Fg().DragFromForeground());
  Fg().setEnabled(false);
  EXPECT_EQ(Fg().HitTest({300, 328}), TMainForm::Hit::Nowhere);
  Fg().setEnabled(true);
  WaitForRun();
}

// Without a compositing manager there is no translucency: each window is cut to where the
// background picture is at least half opaque, so nothing of it shows as a black band or square.
TEST_F(WindowFixture, WithoutACompositorBothWindowsAreCutToThePicture) {
  CreateWindows();
  WaitForRun();
  components::TPngPack pack;
  pack.Load(resources, skin::kPackResourceId);
  const QImage picture = pack.GetImage(skin::kBackgroundId);
  const QRegion inside = window::InsideRegion(picture);
  const QRegion translucentBackground = background->mask();
  const QRegion translucentForeground = Fg().Shape();
  ASSERT_NE(translucentBackground, inside);  // the soft shadow is there

  for (TMainForm* form : {background, foreground}) {
    form->SetCompositing(false);
  }
  EXPECT_EQ(background->mask(), inside);
  EXPECT_EQ(Fg().Shape(), translucentForeground.intersected(inside));
  EXPECT_EQ(Fg().mask(), Fg().Shape());
  // Edge pixels in their own colour, at full opacity; the rest cleared.
  const QImage& drawn = background->LayeredPicture();
  for (const QPoint p : {QPoint(400, 470), QPoint(400, 300), QPoint(400, 480), QPoint(2, 2)}) {
    const QRgb source = picture.pixel(p);
    EXPECT_EQ(drawn.pixel(p), qAlpha(source) >= 128 ? (source | 0xFF000000u) : 0u)
        << p.x() << "," << p.y();
  }
  EXPECT_EQ(Fg().background->Picture().pixel(400, 470), picture.pixel(400, 470) | 0xFF000000u);

  // A compositor that comes back brings the translucency back.
  for (TMainForm* form : {background, foreground}) {
    form->SetCompositing(true);
  }
  EXPECT_EQ(background->mask(), translucentBackground);
  EXPECT_EQ(Fg().Shape(), translucentForeground);
  EXPECT_EQ(background->LayeredPicture(), window::Premultiplied(picture));
}

#ifdef LAUNCHER_BROWSER_MODULE
// The browser panel is part of the window's shape once it shows its page, and not before.
TEST_F(WindowFixture, TheBrowserPanelJoinsTheShapeWithItsPage) {
  testing_support::WriteFile(dir / "news.html", "<html><body>News</body></html>");
  environment.panelAddress =
      QUrl::fromLocalFile(QString::fromStdString((dir / "news.html").string()));
  environment.browserModule = LAUNCHER_BROWSER_MODULE;
  CreateWindows();
  EXPECT_FALSE(Fg().Shape().contains(QPoint(780, 15)));
  QElapsedTimer waited;
  waited.start();
  ui.ProcessUntil([&] { return Fg().browserLoaded || waited.elapsed() > 20000; });
  EXPECT_TRUE(Fg().Shape().contains(QPoint(780, 15)));
  EXPECT_TRUE(Fg().mask().contains(QPoint(780, 15)));
  WaitForRun();
}
#endif

TEST_F(WindowFixture, MovesCarryTheOtherWindowAlong) {
  CreateWindows();
  WaitForRun();
  background->show();
  Fg().show();
  // Dragging the foreground by a label moves the background to the same place.
  Fg().HitTest({300, 328});
  Fg().move(QPoint(40, 30));
  QCoreApplication::processEvents();
  EXPECT_EQ(background->pos(), QPoint(40, 30));
  // Dragging the background moves the foreground, which does not pass it back.
  background->HitTest({5, 5});
  background->move(QPoint(70, 60));
  QCoreApplication::processEvents();
  EXPECT_EQ(Fg().pos(), QPoint(70, 60));
  EXPECT_EQ(background->pos(), QPoint(70, 60));
}

TEST_F(WindowFixture, LanguageSwitch) {
  CreateWindows();
  WaitForRun();
  components::TPngPack pack;
  pack.Load(resources, skin::kPackResourceId);
  auto shows = [&](const components::TImgBtn* button, int id) {
    return button->Shown().image == components::ColourKeyed(pack.GetImage(id));
  };
  // A disabled full-check button shows its disabled picture, an enabled start button its up one.
  Fg().FullCheckBtn->SetEnabled(false);
  engine::RunState state = Fg().Applied();
  state.status = {-engine::kMsgDownloading, -engine::kMsgDownloading, u"patch\\a.dat"};
  Fg().ApplyFields(state);
  Fg().secondlangBtnClick();
  EXPECT_EQ(Fg().lblStatus->text(), "Baixando patch\\a.dat");
  EXPECT_TRUE(shows(Fg().FullCheckBtn, 150));
  EXPECT_EQ(Fg().messages[1], u"Verificando os arquivos...");

  Fg().lblStatus->setText("changed by hand");
  Fg().secondlangBtnClick();  // the language in use: nothing changes
  EXPECT_EQ(Fg().lblStatus->text(), "changed by hand");

  Fg().lblStatus->setText("Baixando patch\\a.dat");
  Fg().engBtnClick();
  EXPECT_EQ(Fg().lblStatus->text(), "Downloading patch\\a.dat");
  Fg().FullCheckBtn->SetEnabled(true);
  state.status = {engine::kMsgUpToDate, engine::kMsgUpToDate, u""};
  Fg().ApplyFields(state);
  Fg().secondlangBtnClick();
  EXPECT_EQ(Fg().lblStatus->text(), "Todos os arquivos estão atualizados");
  EXPECT_TRUE(shows(Fg().FullCheckBtn, 151));
}

// A click as the player makes it: pressed and released over the control.
void Click(QWidget* control) {
  const QPointF at(control->width() / 2.0, control->height() / 2.0);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, control->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(control, &event);
  }
}

// The operator shows the language buttons (skinwright languages set on): the player sees both,
// with their pictures from the pack, and switches the status, the buttons' pictures and the
// start button's animation to the second language and back.
TEST_F(WindowFixture, TheLanguageButtonsTheOperatorShowsSwitchTheLanguage) {
  resources.Put(platform::ResourceKey::Named(platform::ResourceType::RcData, "language-buttons"),
                {'o', 'n'});
  CreateWindows();
  WaitForRun();
  components::TPngPack pack;
  pack.Load(resources, skin::kPackResourceId);
  const struct {
    components::TImgBtn* button;
    int firstId;
  } buttons[] = {{Fg().engBtn, 60}, {Fg().secondlangBtn, 64}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.firstId);
    EXPECT_FALSE(b.button->isHidden());
    EXPECT_TRUE(b.button->Enabled());
    EXPECT_EQ(b.button->Shown().image, components::ColourKeyed(pack.GetImage(b.firstId)));
    EXPECT_EQ(b.button->OverPict().image, pack.GetImage(b.firstId + 1));
    EXPECT_EQ(b.button->DownPict().image, pack.GetImage(b.firstId + 2));
    EXPECT_EQ(b.button->DisPict().image, pack.GetImage(b.firstId + 3));
    EXPECT_TRUE(Fg().Shape().contains(b.button->geometry().center()));
    EXPECT_EQ(Fg().HitTest(b.button->geometry().center()), TMainForm::Hit::Client);
  }
  // The second language's button reaches past the background picture: without a compositor it
  // still shows where its own picture is opaque.
  const QPoint outside(781, 40);
  ASSERT_LT(qAlpha(pack.GetImage(-1).pixel(outside)), window::kInsideAlpha);
  ASSERT_EQ(qAlpha(pack.GetImage(64).pixel(outside - Fg().secondlangBtn->pos())), 255);
  Fg().SetCompositing(false);
  EXPECT_TRUE(Fg().Shape().contains(outside));
  EXPECT_FALSE(Fg().Shape().contains(QPoint(20, 580)));
  Fg().SetCompositing(true);

  const skin::FormControl& start = *skin::FindControl("StartBtn");
  const QSize startSize(start.width, start.height);
  const auto frames = [&](int id) {
    return components::CutStrip(pack.GetImage(id), start.width, start.height, start.framesCount);
  };
  EXPECT_EQ(Fg().lblStatus->text(), "You may start the game");
  Click(Fg().secondlangBtn);
  EXPECT_EQ(Fg().lblStatus->text(), "Você já pode iniciar o jogo!");
  EXPECT_EQ(Fg().FullCheckBtn->Shown().image, components::ColourKeyed(pack.GetImage(151)));
  // The start button animates the second language's strip at once, at its own size.
  ASSERT_EQ(Fg().StartBtn->Frames(components::TImgBtn::Up).size(), start.framesCount);
  EXPECT_EQ(Fg().StartBtn->Frames(components::TImgBtn::Up)[7].image, frames(154)[7]);
  EXPECT_EQ(Fg().StartBtn->size(), startSize);
  Fg().StartBtn->OnTimer();
  EXPECT_EQ(Fg().StartBtn->size(), startSize);

  Click(Fg().engBtn);
  EXPECT_EQ(Fg().lblStatus->text(), "You may start the game");
  EXPECT_EQ(Fg().FullCheckBtn->Shown().image, components::ColourKeyed(pack.GetImage(51)));
  EXPECT_EQ(Fg().StartBtn->Frames(components::TImgBtn::Up)[7].image, frames(54)[7]);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(WindowFixture, StartAndLinkCommands) {
  CreateWindows();
  WaitForRun();
  background->show();
  Fg().WebsiteBtnClick();
  Fg().ForumBtnClick();  // no address: nothing opens
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl("https://example.org/home"));
  // Each link button shows its address when the pointer rests on it.
  EXPECT_EQ(Fg().WebsiteBtn->toolTip(), "https://example.org/home");
  EXPECT_EQ(Fg().FbBtn->toolTip(), "https://www.facebook.com/orvane");
  EXPECT_EQ(Fg().CpBtn->toolTip(), "https://www.youtube.com/@orvane");
  EXPECT_EQ(Fg().LbBtn->toolTip(), "mailto:team@example.org");

  Fg().StartBtnClick();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].first, folder / "bin/game");
  EXPECT_EQ(started[0].second, folder / "bin");
  EXPECT_EQ(fs::current_path(), folder / "bin");
  EXPECT_FALSE(background->isVisible());  // the launcher closes
}

TEST_F(WindowFixture, TheShortcutIsWrittenAtEveryStart) {
  CreateWindows();
  WaitForRun();
  const fs::path entry = dir / "Desktop/Orvane Quillmoor.desktop";
  const std::string text = testing_support::ReadFile(entry);
  EXPECT_NE(text.find("Name=Orvane Quillmoor\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Comment=Play Orvane Quillmoor\n"), std::string::npos);
  EXPECT_NE(text.find("Exec=\"" + (folder / "launcher").string() + "\"\n"), std::string::npos);
  EXPECT_NE(text.find("Path=" + folder.string() + "/\n"), std::string::npos);
  EXPECT_NE(text.find("Icon=" + (dir / "icons/Orvane Quillmoor.png").string() + "\n"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "icons/Orvane Quillmoor.png"));
  struct stat info {};
  ASSERT_EQ(::stat(entry.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  testing_support::WriteFile(entry, "old");
  DeleteWindows();
  CreateWindows();
  WaitForRun();
  EXPECT_NE(testing_support::ReadFile(entry), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Desktop"), {}), 1);
}

// The window manager's close (Alt+F4) of either window closes both, which ends the launcher.
TEST_F(WindowFixture, ClosingEitherWindowClosesBoth) {
  for (const bool fromForeground : {true, false}) {
    CreateWindows();
    background->show();
    Fg().show();
    (fromForeground ? foreground : background)->close();
    EXPECT_FALSE(background->isVisible()) << fromForeground;
    EXPECT_FALSE(Fg().isVisible()) << fromForeground;
    WaitForRun();
    DeleteWindows();
  }
}

// A web page where the list should be: the error report in its own words, and the window is no
// dead end: the status says the update failed, the bars are full and both buttons work again.
TEST_F(WindowFixture, AListThatIsAWebPageLeavesBothButtonsEnabled) {
  testing_support::FaultyServer pages;
  pages.Put("files.xml", "<html><head><title>Welcome</title></head><body>It works!</body></html>");
  SetBaseUrl(pages.BaseUrl());
  CreateWindows();
  WaitForRun();
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, u"'0x' is not a valid integer value");
  EXPECT_NE(engine::Utf16ToUtf8(dialogs.Boxes()[0].details).find(pages.BaseUrl() + "files.xml"),
            std::string::npos);
  EXPECT_EQ(Fg().lblStatus->text(), "Could not update files");
  EXPECT_EQ(Fg().total_progress->Position(), 1);
  EXPECT_TRUE(Fg().StartBtn->Enabled());
  EXPECT_TRUE(Fg().FullCheckBtn->Enabled());
  EXPECT_FALSE(fs::exists(folder / "bin/data.dat"));

  // The full-check button asks for the list again.
  Fg().FullCheckBtnClick();
  WaitForRun();
  EXPECT_EQ(pages.Requests(), (std::vector<std::string>{"GET /files.xml", "GET /files.xml"}));
  EXPECT_TRUE(Fg().FullCheckBtn->Enabled());
}

// Closing the windows (the window manager's close ends the program's loop, which then destroys
// them) stops a run that waits on a silent server within a second, as the close button does.
TEST_F(WindowFixture, ClosingTheWindowsStopsTheRunWithinASecond) {
  testing_support::FaultyServer silent;
  silent.SetHandler([&](const httplib::Request&, httplib::Response&) { silent.Hold(); });
  SetBaseUrl(silent.BaseUrl());
  CreateWindows();
  ui.ProcessUntil([&] { return !silent.Requests().empty(); });
  const auto asked = std::chrono::steady_clock::now();
  background->close();
  const QPointer<window::TMainForm> watched = foreground;
  DeleteWindows();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
  EXPECT_TRUE(watched.isNull());  // the foreground went with the background
}

}  // namespace
}  // namespace window_tests
