#include "window/MainWnd.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

#include "components/ColourKey.h"
#include "engine/formats/Branding.h"
#include "engine/formats/Dialogs.h"
#include "engine/formats/Settings.h"
#include "engine/formats/Text.h"
#include "skin/FormLayout.h"
#include "skin/LanguageButtons.h"
#include "skin/SkinPictures.h"
#include "window/Fonts.h"
#include "window/Misc.h"
#include "window/Placement.h"
#include "window/WindowShape.h"

namespace window {

namespace {

constexpr QSize kClientSize(skin::kWindowWidth, skin::kWindowHeight);

// The form's control of that name; a name the form lacks does not compile.
consteval const skin::FormControl& Control(std::string_view name) {
  return *skin::FindControl(name);
}

QRect Place(const skin::FormControl& control) {
  return {control.left, control.top, control.width, control.height};
}

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Name(const skin::FormControl& control) {
  return FromUtf8(control.name);
}

components::Picture PngPicture(const QImage& image) {
  return components::Picture::FromPng(image);
}

}  // namespace

void TImage::SetPicture(const QImage& picture) {
  picture_ = picture;
  drawn_ = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  resize(picture_.size());  // AutoSize
  update();
}

void TImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, drawn_);
}

template <typename Step>
void TMainForm::Guarded(Step step) {
  try {
    step();
  } catch (const std::exception& error) {
    environment_.dialogs->ShowMessageBox(engine::Utf8ToUtf16(error.what()), Product(),
                                         engine::DialogIcon::Error);
  }
}

TMainForm::TMainForm(const WindowEnvironment& environment, TMainForm* background)
    : QWidget(background, background == nullptr ? Qt::Window | Qt::FramelessWindowHint
                                                : Qt::Tool | Qt::FramelessWindowHint),
      packHolder_(environment.pack ? environment.pack : std::make_shared<components::TPngPack>()),
      pack(*packHolder_),
      environment_(environment),
      background_(background) {
  if (background_ != nullptr) {
    background_->foreground_ = this;
  }
  setWindowTitle("Orvane Quillmoor");
  setAttribute(Qt::WA_TranslucentBackground);
  resize(kClientSize);
  BuildForm();
  // Opened centred on the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

TMainForm::~TMainForm() {
  // The foreground lies on the background and goes first, while the background is whole.
  delete foreground_;
  browser.reset();
  updater.reset();
  dragMask = QImage();
  if (background_ != nullptr) {
    background_->foreground_ = nullptr;
  }
}

QImage TMainForm::FormPicture(const std::string& name) const {
  if (environment_.formPictures) {
    if (const auto found = environment_.formPictures->find(name);
        found != environment_.formPictures->end()) {
      return found->second;
    }
  }
  QImage image;
  if (const auto bytes = Resources().Find(platform::ResourceType::RcData, "form/" + name)) {
    image.loadFromData(bytes->data(), static_cast<int>(bytes->size()), "PNG");
  }
  if (environment_.formPictures) {
    environment_.formPictures->emplace(name, image);
  }
  return image;
}

components::TImgBtn* TMainForm::AddButton(const skin::FormControl& control,
                                          std::function<void()> onClick) {
  auto* button = new components::TImgBtn(this);
  button->dialogs = environment_.dialogs;
  button->setObjectName(Name(control));
  button->setGeometry(Place(control));
  button->SetAutoSize(true);
  button->SetColourKey(true);  // the foreground's white is see-through
  const std::string name(control.name);
  button->UpPict() = PngPicture(FormPicture(name + ".up"));
  button->OverPict() = PngPicture(FormPicture(name + ".over"));
  button->DownPict() = PngPicture(FormPicture(name + ".down"));
  button->DisPict() = PngPicture(FormPicture(name + ".disabled"));
  button->Show(button->UpPict());
  button->setProperty("Tag", 0);
  button->onClick = [this, onClick = std::move(onClick)] { Guarded(onClick); };
  controls_.push_back(button);
  return button;
}

components::TALProgressBar* TMainForm::AddBar(const skin::FormControl& control) {
  auto* bar = new components::TALProgressBar(this);
  bar->setObjectName(Name(control));
  bar->setGeometry(Place(control));
  const std::string prefix = std::string(control.name) + ".";
  bar->LoadStoredPictures(FormPicture(prefix + "background"), FormPicture(prefix + "bar"),
                          FormPicture(prefix + "peak"), FormPicture(prefix + "decoration"));
  bar->SetColourKey(true);
  bar->setProperty("Tag", 1);
  bar->SetMax(100);
  bar->SetPeakX(-1);
  controls_.push_back(bar);
  return bar;
}

TLabel* TMainForm::AddLabel(const skin::FormControl& control, Qt::Alignment alignment) {
  auto* label = new TLabel(this);
  label->setObjectName(Name(control));
  label->setGeometry(Place(control));
  label->setAlignment(alignment | Qt::AlignVCenter);
  label->SetFontName(u"Trajan Pro");
  controls_.push_back(label);
  return label;
}

components::TImgBtn* TMainForm::ButtonNamed(std::string_view name) const {
  return findChild<components::TImgBtn*>(FromUtf8(name), Qt::FindDirectChildrenOnly);
}

void TMainForm::BuildForm() {
  // In the form's order (skin::kFormControls), which is the stacking order.
  background = new TImage(this);
  background->setObjectName(Name(Control("background")));
  background->setGeometry(Place(Control("background")));
  controls_.push_back(background);
  file_progress = AddBar(Control("file_progress"));
  CloseBtn = AddButton(Control("CloseBtn"), [this] { CloseBtnClick(); });
  total_progress = AddBar(Control("total_progress"));
  MinBtn = AddButton(Control("MinBtn"), [this] { MinBtnClick(); });
  WebsiteBtn = AddButton(Control("WebsiteBtn"), [this] { WebsiteBtnClick(); });
  ForumBtn = AddButton(Control("ForumBtn"), [this] { ForumBtnClick(); });
  FbBtn = AddButton(Control("FbBtn"), [this] { FbBtnClick(); });
  CpBtn = AddButton(Control("CpBtn"), [this] { CpBtnClick(); });
  downloadStatus = AddLabel(Control("downloadStatus"), Qt::AlignRight);
  StartBtn = AddButton(Control("StartBtn"), [this] { StartBtnClick(); });
  FullCheckBtn = AddButton(Control("FullCheckBtn"), [this] { FullCheckBtnClick(); });
  lblStatus = AddLabel(Control("lblStatus"), Qt::AlignLeft);
  lblStatus->setText("Loading...");
  engBtn = AddButton(Control("engBtn"), [this] { engBtnClick(); });
  secondlangBtn = AddButton(Control("secondlangBtn"), [this] { secondlangBtnClick(); });
  speedStatus = AddLabel(Control("speedStatus"), Qt::AlignLeft);
  LbBtn = AddButton(Control("LbBtn"), [this] { LbBtnClick(); });
  Panel1 = new QWidget(this);
  Panel1->setObjectName(Name(Control("Panel1")));
  Panel1->setGeometry(Place(Control("Panel1")));
  Panel1->setProperty("Tag", 0);
  controls_.push_back(Panel1);

  // The form's settings: what is hidden, what is disabled, the animated start button.
  ForumBtn->hide();
  ForumBtn->SetEnabled(false);
  StartBtn->SetEnabled(false);
  StartBtn->SetFramesCount(Control("StartBtn").framesCount);
  StartBtn->SetInterval(30);
  FullCheckBtn->SetEnabled(false);
  engBtn->hide();
  engBtn->SetEnabled(false);
  engBtn->setProperty("Tag", 0);
  secondlangBtn->hide();
  secondlangBtn->SetEnabled(false);
  secondlangBtn->setProperty("Tag", 100);
  Panel1->hide();
}

void TMainForm::FormCreate() {
  if (IsBackground()) {
    CreateBackground();
  } else {
    Guarded([this] { CreateForeground(); });
  }
}

void TMainForm::CreateBackground() {
  SetProductTitle();
  // A pack that is missing or damaged ends the start, as it always has.
  if (!pack.Loaded() && !pack.Load(Resources(), skin::kPackResourceId)) {
    startFailed_ = true;
    return;
  }
  if (!SkinComplete()) {
    startFailed_ = true;
    return;
  }
  Guarded([this] {
    if (!environment_.preview && !AppSettings().noShortcut && !AppSettings().shortcutName.empty() &&
        !environment_.desktop.empty() && std::filesystem::is_directory(environment_.desktop)) {
      const auto icon =
          WriteShortcutIcon(Resources(), AppSettings().shortcutName, environment_.iconFolder);
      const std::u16string product = Product();
      DesktopEntry entry{engine::Utf8ToUtf16(environment_.configuration->executable.string()),
                         AppSettings().shortcutName,
                         engine::Utf8ToUtf16(environment_.configuration->folder.string() + "/"),
                         u"Play " + product,
                         icon,
                         product};
      CreateDesktopIcon(entry, environment_.desktop);
    }
    picture_ = pack.GetImage(skin::kBackgroundId);
    resize(picture_.size());
    layered_ = Premultiplied(picture_);
    inside_ = InsideRegion(picture_);
    // Where the picture is fully transparent, the window is not there: clicks go through.
    shape_ = OpaqueRegion(picture_);
    setMask(shape_);
  });
  // The background window has no controls.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    delete *it;
  }
  controls_.clear();
  background = nullptr;
  file_progress = total_progress = nullptr;
  CloseBtn = MinBtn = WebsiteBtn = ForumBtn = FbBtn = CpBtn = StartBtn = FullCheckBtn = nullptr;
  engBtn = secondlangBtn = LbBtn = nullptr;
  downloadStatus = lblStatus = speedStatus = nullptr;
  Panel1 = nullptr;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

void TMainForm::CreateForeground() {
  SetProductTitle();
  if (!pack.Loaded() && !pack.Load(Resources(), skin::kPackResourceId)) {
    startFailed_ = true;
    return;
  }
  const engine::StringTable strings(Resources());
  for (int base = 0; base <= 0xFFFF; base += 100) {
    const std::u16string fontEntry = strings.Get(static_cast<std::uint16_t>(base));
    if (fontEntry.empty()) {
      break;
    }
    if (!RegisterFontResource(Resources(), static_cast<std::uint16_t>(base), fontEntry,
                              environment_.configuration->executable, *environment_.dialogs)) {
      startFailed_ = true;
      return;
    }
  }
  ApplyLanguage(u"");
  if (skin::LanguageButtonsShown(Resources())) {
    ShowLanguageButtons();  // before the shape: they join it as every shown control does
  }

  // The shape: the controls, less the clear pixels of buttons with transparency.
  picture_ = pack.GetImage(skin::kBackgroundId);
  inside_ = InsideRegion(picture_);
  background->SetPicture(components::ColourKeyed(picture_));
  std::vector<ControlShape> shapes;
  for (QWidget* control : controls_) {
    if (control == background) {
      continue;
    }
    ControlShape shape;
    shape.rect = control->geometry();
    shape.visible = !control->isHidden();
    auto* button = dynamic_cast<components::TImgBtn*>(control);
    shape.isButton = button != nullptr;
    shape.shown = button != nullptr ? &button->Shown().image : nullptr;
    shape.draggable = control->property("Tag").toInt() != 0;
    shapes.push_back(shape);
  }
  // The browser panel joins the shape only once it shows a page (UpdateShape).
  controlsShape_ = BuildRegion(shapes);
  buttonsInside_ = ButtonsInsideRegion(shapes);
  UpdateShape();

  if (environment_.createTaskbar) {
    ownedTaskbar_ = environment_.createTaskbar();
    taskbar = ownedTaskbar_.get();
    if (taskbar != nullptr) {
      taskbar->SetProgressState(Taskbar::State::NoProgress);
    }
  }
  StartBtn->SetEnabled(false);
  FullCheckBtn->SetEnabled(false);
  dragMask = BuildDragMap(size(), shapes);

  browserLoaded = false;
  browser = std::make_unique<BrowserPanel>(
      this, Panel1->geometry(),
      environment_.openUrl ? environment_.openUrl
                           : std::function<void(const QUrl&)>([this](const QUrl& url) {
                               OpenInDesktopBrowser(url, *environment_.dialogs);
                             }),
      *environment_.dialogs,
      [this] {
        browserLoaded = true;
        Panel1->lower();
        UpdateShape();
        update();
      },
      environment_.browserModule.empty() ? DefaultBrowserModule() : environment_.browserModule);
  // Each link button says where it leads.
  const std::pair<components::TImgBtn*, const QUrl*> links[] = {
      {WebsiteBtn, &environment_.links.website}, {ForumBtn, &environment_.links.forum},
      {FbBtn, &environment_.links.facebook},     {CpBtn, &environment_.links.youtube},
      {LbBtn, &environment_.links.discord},
  };
  for (const auto& [button, address] : links) {
    button->setToolTip(address->toDisplayString());
  }
  PrepareForKeyboardAndAssistiveTools();
  KeepWindowsOnScreen();
  if (environment_.preview) {
    ShowPreview();
    return;
  }
  if (!environment_.panelAddress.isEmpty()) {
    browser->Navigate(environment_.panelAddress);
  }
  StartUpdateRun({.fullCheck = false, .backup = AppSettings().backup});
}

void TMainForm::SetProductTitle() {
  QString title = QString::fromStdU16String(Product());
  if (environment_.preview) {
    title += " (preview)";
  }
  setWindowTitle(title);
}

std::vector<std::int32_t> TMainForm::PicturesNeeded(bool languageButtons) {
  std::vector<std::int32_t> ids;
  if (!languageButtons) {
    // The first language's buttons; the second's are read only when players can choose it.
    ids.push_back(skin::kBackgroundId);
    for (const skin::PackButtonPicture& picture : skin::kPackButtonPictures) {
      ids.push_back(skin::kLanguageBases[0] + picture.offset);
    }
    return ids;
  }
  for (const skin::SkinPicture& picture : skin::PackPictures()) {
    ids.push_back(std::stoi(picture.key));
  }
  return ids;
}

void TMainForm::ShowLanguageButtons() {
  // The operator's choice: both buttons shown and enabled, their pictures from the pack.
  for (const skin::LanguageButton& language : skin::kLanguageButtons) {
    components::TImgBtn* button = ButtonNamed(language.control);
    auto picture = [&](skin::ButtonState state) {
      return PngPicture(pack.GetImage(skin::PictureId(language, state)));
    };
    button->UpPict() = picture(skin::ButtonState::Up);
    button->OverPict() = picture(skin::ButtonState::Over);
    button->DownPict() = picture(skin::ButtonState::Down);
    button->DisPict() = picture(skin::ButtonState::Disabled);
    button->show();
    button->SetEnabled(true);
  }
}

bool TMainForm::SkinComplete() {
  std::vector<std::int32_t> missing;
  std::vector<std::int32_t> unreadable;
  const bool languageButtons = skin::LanguageButtonsShown(Resources());
  const std::vector<std::int32_t> needed = PicturesNeeded(languageButtons);
  pack.DecodeAhead(needed);
  for (const std::int32_t id : needed) {
    if (skin::FindEntry(pack.Contents(), id) == nullptr) {
      missing.push_back(id);
      continue;
    }
    try {
      pack.GetImage(id);
    } catch (const std::runtime_error&) {
      unreadable.push_back(id);
    }
  }
  if (missing.empty() && unreadable.empty()) {
    return true;
  }
  auto list = [](const std::vector<std::int32_t>& ids) {
    std::u16string text;
    for (const std::int32_t id : ids) {
      text += (text.empty() ? u"" : u", ") + engine::Utf8ToUtf16(std::to_string(id));
    }
    return text;
  };
  std::u16string text;
  if (!missing.empty()) {
    text += u"Its image pack lacks the pictures " + list(missing) + u".\n";
  }
  if (!unreadable.empty()) {
    text += u"Its image pack holds pictures that cannot be read: " + list(unreadable) + u".\n";
  }
  text += u"The window needs " + engine::Utf8ToUtf16(std::to_string(skin::kBackgroundId)) +
          u" (the background) and " +
          engine::Utf8ToUtf16(skin::PackButtonIds(skin::kLanguageBases[0])) +
          u" (the full-check and start buttons: disabled, up, over)";
  if (languageButtons) {
    text += u"; with the language buttons shown, also " +
            engine::Utf8ToUtf16(skin::PackButtonIds(skin::kLanguageBases[1])) +
            u" (the same in the second language) and " +
            engine::Utf8ToUtf16(skin::LanguageButtonIds()) +
            u" (the language buttons: up, over, down, disabled)";
  }
  text += u". Put them in with:\nskinwright pack set " +
          engine::Utf8ToUtf16(environment_.configuration->executable.string()) +
          u" ID=PICTURE.png ...";
  environment_.dialogs->ShowMessageBox(text, u"The launcher's skin is incomplete",
                                       engine::DialogIcon::Error);
  return false;
}

void TMainForm::UpdateShape() {
  if (IsBackground()) {
    shape_ = compositing_ ? OpaqueRegion(picture_) : inside_;
  } else {
    // Without translucency the controls are cut to the picture, except where a button's own
    // picture is opaque enough to stand alone (the language buttons reach past the picture).
    shape_ = compositing_ ? controlsShape_ : controlsShape_.intersected(inside_) + buttonsInside_;
    if (browserLoaded) {
      shape_ += Panel1->geometry();
    }
  }
  setMask(shape_);
}

void TMainForm::SetCompositing(bool active) {
  if (active == compositing_ || picture_.isNull()) {
    compositing_ = active;
    return;
  }
  compositing_ = active;
  if (IsBackground()) {
    layered_ =
        active ? Premultiplied(picture_)
               : WithoutTranslucency(picture_).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  } else {
    // Nothing shows through the controls without translucency: they lie on the picture itself.
    background->SetPicture(active ? components::ColourKeyed(picture_)
                                  : WithoutTranslucency(picture_));
  }
  UpdateShape();
  update();
}

void TMainForm::ShowPreview() {
  // The window as it looks while it downloads, with the skin's texts and pictures in place. The
  // buttons cut their frames at their own size first, as they do while a run works.
  for (components::TImgBtn* button : {StartBtn, FullCheckBtn}) {
    button->OnTimer();
    button->SetEnabled(true);
  }
  const PreviewDownload sample;
  file_progress->SetMax(sample.fileSize);
  file_progress->SetPosition(sample.fileReceived);
  total_progress->SetMax(sample.totalSize);
  total_progress->SetPosition(sample.totalReceived);
  // The labels tell what the bars show, as they do while a download runs.
  const PreviewFigures figures =
      FiguresForBars(total_progress->Position(), total_progress->Max(), sample.elapsed);
  downloadStatus->SetCaption(figures.download);
  speedStatus->SetCaption(figures.speed);
  // The skin's own status lines in turn, each language's in its face, after a line that says
  // this is a preview.
  lblStatus->SetTag(0);  // a language change leaves this line as it is
  previewStatuses_ = PreviewStatuses(engine::StringTable(Resources()));
  previewStep_ = 0;
  NextPreviewStatus();
  previewTimer_.setInterval(kPreviewStatusInterval);
  QObject::connect(&previewTimer_, &QTimer::timeout, this, [this] { NextPreviewStatus(); });
  previewTimer_.start();
}

void TMainForm::NextPreviewStatus() {
  if (previewStatuses_.empty()) {
    return;
  }
  const PreviewStatus& status = previewStatuses_[previewStep_];
  previewStep_ = (previewStep_ + 1) % previewStatuses_.size();
  if (!status.face.empty()) {
    for (TLabel* label : {lblStatus, downloadStatus, speedStatus}) {
      label->SetFontName(status.face);
    }
  }
  lblStatus->SetCaption(status.caption);
}

void TMainForm::KeepWindowsOnScreen() {
  // Both windows open centred on the screen; one that cannot hold them still shows every button.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    return;
  }
  QRect reach;
  for (QWidget* control : controls_) {
    if (dynamic_cast<components::TImgBtn*>(control) != nullptr && !control->isHidden()) {
      reach |= control->geometry();
    }
  }
  const QPoint place =
      KeepOnScreen(screen->availableGeometry(), {size(), inside_.boundingRect(), reach}, pos());
  for (TMainForm* form : {&Background(), this}) {
    form->move(place);
  }
}

void TMainForm::StartUpdateRun(engine::RunRequest request) {
  const engine::DownloadSettings settings =
      engine::RunSettings(*environment_.configuration, request, *this, messages);
  auto run = std::make_unique<engine::TDownloaderThread>(
      engine::ThreadStart::Suspended, &AppSettings().savedTimestamp, settings, *environment_.ui);
  if (environment_.configureRun) {
    environment_.configureRun(*run);
  }
  updater = std::move(run);  // the previous run (already ended) goes first
  updater->Start();
}

TMainForm::Hit TMainForm::HitTest(QPoint local) {
  if (!isEnabled()) {
    return Hit::Nowhere;
  }
  bool& fromForeground = Background().dragFromForeground_;
  if (IsBackground()) {
    fromForeground = false;
    return Hit::Caption;
  }
  if (dragMask.valid(local) && qGray(dragMask.pixel(local)) != 0) {
    fromForeground = true;
    return Hit::Caption;
  }
  fromForeground = false;
  return Hit::Client;
}

bool TMainForm::event(QEvent* event) {
  // The controls are in the foreground window: when the background window is made active (a
  // click on the picture, the taskbar), the keyboard is handed on to the foreground.
  if (event->type() == QEvent::WindowActivate && IsBackground() && foreground_ != nullptr &&
      foreground_->isVisible()) {
    foreground_->activateWindow();
  }
  // A download changes the labels and bars with every piece it receives; the window shows
  // them at most every 20 ms instead of repainting and flushing to the display each time.
  if (event->type() == QEvent::UpdateRequest) {
    constexpr qint64 kInterval = 20;
    const qint64 since = lastRepaint_.isValid() ? lastRepaint_.elapsed() : kInterval;
    if (since < kInterval) {
      if (!repaintPending_) {
        repaintPending_ = true;
        QTimer::singleShot(static_cast<int>(std::max<qint64>(kInterval - since, 0)), this, [this] {
          repaintPending_ = false;
          QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest));
        });
      }
      return true;
    }
    lastRepaint_.start();
  }
  return QWidget::event(event);
}

void TMainForm::paintEvent(QPaintEvent*) {
  if (!layered_.isNull()) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, layered_);
  }
}

void TMainForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && HitTest(event->position().toPoint()) == Hit::Caption) {
    // A click is no drag: the move starts once the pointer travels with the button held.
    dragPending_ = true;
    pressGlobal_ = event->globalPosition().toPoint();
    pressWindowPos_ = pos();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void TMainForm::mouseMoveEvent(QMouseEvent* event) {
  if (!dragPending_ && !manualDrag_) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  if (!event->buttons().testFlag(Qt::LeftButton)) {
    EndDrag();  // the release went elsewhere
    return;
  }
  const QPoint travel = event->globalPosition().toPoint() - pressGlobal_;
  if (dragPending_) {
    if (travel.manhattanLength() < QGuiApplication::styleHints()->startDragDistance()) {
      return;
    }
    dragPending_ = false;
    // A window manager moves the window itself, and asked now it sees the button held.
    QWindow* handle = windowHandle();
    if (handle != nullptr && handle->startSystemMove()) {
      return;
    }
    manualDrag_ = true;  // no window manager to ask: follow the pointer ourselves
  }
  move(pressWindowPos_ + travel);
}

void TMainForm::mouseReleaseEvent(QMouseEvent* event) {
  EndDrag();
  QWidget::mouseReleaseEvent(event);
}

void TMainForm::EndDrag() {
  dragPending_ = false;
  manualDrag_ = false;
}

void TMainForm::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (!isEnabled()) {
    return;
  }
  // A move the background caused is not passed back from the foreground.
  if (!IsBackground() && !Background().dragFromForeground_) {
    return;
  }
  TMainForm* other = IsBackground() ? foreground_ : background_;
  if (other != nullptr && other->pos() != pos()) {
    other->move(pos());
  }
  if (TMainForm* foreground = Foreground()) {
    foreground->raise();  // the controls stay above the picture
  }
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The keyboard goes to the controls when they appear, as to any program that opens. A window
  // manager may decide otherwise; without one (a kiosk), nobody else would give it.
  if (!IsBackground() && !event->spontaneous()) {
    activateWindow();
  }
}

void TMainForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The foreground goes and comes back with the background.
  if (event->type() == QEvent::WindowStateChange && IsBackground() && foreground_ != nullptr) {
    if (isMinimized()) {
      foreground_->hide();
    } else {
      foreground_->show();
      foreground_->raise();
    }
  }
}

void TMainForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // Closing either window, by whatever means, ends the launcher: the other one closes too, and
  // the background's close ends the event loop.
  TMainForm* other = IsBackground() ? foreground_ : background_;
  if (other != nullptr) {
    other->close();
  }
}

}  // namespace window
