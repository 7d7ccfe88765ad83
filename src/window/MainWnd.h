#pragma once
// The launcher's one form class. The program makes two of it, laid on top of each other: the
// background window (MainForm) shows the skin's picture with per-pixel alpha; the foreground
// window (MainFormFG) carries the controls, cut to their shape, owns the message list, the
// update runs and the browser panel, and is see-through elsewhere.

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/ALProgressBar.h"
#include "components/ImgBtn.h"
#include "components/PngPack.h"
#include "engine/formats/Dialogs.h"
#include "engine/formats/Messages.h"
#include "engine/run/DownloaderThread.h"
#include "engine/run/LauncherConfiguration.h"
#include "engine/run/RunState.h"
#include "engine/run/RunView.h"
#include "engine/run/UiThread.h"
#include "platform/ResourceBundle.h"
#include "skin/FormLayout.h"
#include "window/BrowserPanel.h"
#include "window/Misc.h"
#include "window/Preview.h"
#include "window/TLabel.h"
#include "window/Taskbar.h"

namespace window {

// What the window needs from its surroundings; the program fills it, tests replace parts.
// The form's own pictures, decoded once for both windows.
using FormPictures = std::map<std::string, QImage>;

struct WindowEnvironment {
  // What main settled: the settings (whose saved timestamp each run updates), the launcher's
  // folder, file and resources, the keys and limits of every run, the product's name.
  engine::LauncherConfiguration* configuration = nullptr;
  // Where the window's boxes go (its own dialogs, and the support log).
  engine::Dialogs* dialogs = nullptr;
  engine::UiThread* ui = nullptr;
  std::filesystem::path desktop;     // where the shortcut goes; empty: none
  std::filesystem::path iconFolder;  // where the shortcut's icon is written; empty: none
  struct {
    QUrl website, forum, facebook, youtube, discord;
  } links;
  QUrl panelAddress;                    // what the browser panel opens; empty: nothing
  std::filesystem::path browserModule;  // the web view's module; empty: beside the launcher
  // For scripts: the window closes when the first run has ended, and closing it in any way
  // before a run succeeded (the close button too) ends the launcher with exit code 1.
  bool quitAfterUpdate = false;
  // Ends the process at once with the code, without taking the windows down: the close button's
  // end. None: the event loop ends with the code instead.
  std::function<void(int code)> endProcess;
  // Shows the skin and its texts only, for operators: no update run (the server is not asked,
  // the launcher never replaces itself), no shortcut, and start and full check do nothing.
  bool preview = false;
  std::function<std::unique_ptr<Taskbar>()> createTaskbar;
  std::function<StartResult(const std::filesystem::path& program,
                            const std::filesystem::path& folder)>
      startProgram;
  std::function<void(const QUrl&)> openUrl;
  std::function<void(engine::TDownloaderThread&)> configureRun;  // tests point a run elsewhere
  // The skin's image pack, shared by the two windows so that it is restored and its pictures
  // decoded once; none: each window has its own.
  std::shared_ptr<components::TPngPack> pack;
  std::shared_ptr<FormPictures> formPictures;  // none: each window decodes its own
};

// A picture control (the form's background image).
class TImage final : public QWidget {
 public:
  explicit TImage(QWidget* parent) : QWidget(parent) {}
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  QImage drawn_;  // premultiplied: what painting wants, converted once
};

class TMainForm final : public QWidget, public engine::RunView {
 public:
  enum class Hit { Nowhere, Caption, Client };

  // Builds the form: every control at its place with its settings and pictures. The background
  // window (MainForm) has no `background`; the foreground window (MainFormFG) is given it, and
  // lies on it.
  TMainForm(const WindowEnvironment& environment, TMainForm* background);
  // Releases the browser, then the update run (waiting for it), the drag map, the pack and the
  // messages.
  ~TMainForm() override;

  // The creation handler: the background's work in MainForm, the foreground's in the other.
  void FormCreate();
  void StartUpdateRun(engine::RunRequest request);
  void ApplyLanguage(const std::u16string& trailing);

  // The run's state, drawn: the labels, the bars, the taskbar and the buttons, each only where
  // it changed since the state before.
  void ApplyFields(const engine::RunState& state) override;
  const engine::RunState& Applied() const override { return applied_; }
  // A run's problems, as the boxes the launcher has always shown.
  void ShowProblem(const engine::RunProblem& problem) override;
  void RecordProblem(const engine::RunProblem& problem) override;
  bool BoxesWait() const override { return environment_.dialogs->WaitsForThePlayer(); }

  void CloseBtnClick();
  void MinBtnClick();
  void WebsiteBtnClick();
  void ForumBtnClick();
  void FbBtnClick();
  void CpBtnClick();
  void LbBtnClick();
  void FullCheckBtnClick();
  void StartBtnClick();
  void engBtnClick();
  void secondlangBtnClick();

  // What a press at this point of the window does: drag the windows (Caption), go to the control
  // there (Client), or nothing (a disabled window).
  Hit HitTest(QPoint local);
  // Whether the last press that started a drag was on the foreground (the windows then move
  // with it).
  bool DragFromForeground() { return Background().dragFromForeground_; }

  // With a compositing manager the windows are translucent; without one each is cut to where its
  // picture is at least half opaque and drawn without translucency (see WindowShape.h).
  void SetCompositing(bool active);
  bool Compositing() const { return compositing_; }

  // True when the start-up found the launcher unable to run (its skin lacks pictures the window
  // needs, its pack is damaged, its font cannot be used) and said so where it could: the
  // launcher ends.
  bool StartFailed() const { return startFailed_; }
  // The image pack ids the window takes its pictures from; with the language buttons shown, also
  // the second language's and the buttons' own.
  static std::vector<std::int32_t> PicturesNeeded(bool languageButtons = false);

  // The preview's next status line, as its timer shows them in turn.
  void NextPreviewStatus();

  bool IsBackground() const { return background_ == nullptr; }
  // The background window (this one, when it is), and the foreground window (none until it was
  // made, and after it went).
  TMainForm& Background() { return background_ != nullptr ? *background_ : *this; }
  TMainForm* Foreground() { return background_ != nullptr ? this : foreground_; }

  // The background's picture as the window shows it (premultiplied alpha).
  const QImage& LayeredPicture() const { return layered_; }
  // The window's shape as it is set now.
  const QRegion& Shape() const { return shape_; }

  // The form's controls, in the form's order.
  TImage* background = nullptr;
  components::TALProgressBar* file_progress = nullptr;
  components::TImgBtn* CloseBtn = nullptr;
  components::TALProgressBar* total_progress = nullptr;
  components::TImgBtn* MinBtn = nullptr;
  components::TImgBtn* WebsiteBtn = nullptr;
  components::TImgBtn* ForumBtn = nullptr;
  components::TImgBtn* FbBtn = nullptr;
  components::TImgBtn* CpBtn = nullptr;
  TLabel* downloadStatus = nullptr;
  components::TImgBtn* StartBtn = nullptr;
  components::TImgBtn* FullCheckBtn = nullptr;
  TLabel* lblStatus = nullptr;
  components::TImgBtn* engBtn = nullptr;
  components::TImgBtn* secondlangBtn = nullptr;
  TLabel* speedStatus = nullptr;
  components::TImgBtn* LbBtn = nullptr;
  QWidget* Panel1 = nullptr;

  // Members.
  Taskbar* taskbar = nullptr;
  engine::MessageList messages;
  std::int32_t langBase = 0;
  std::shared_ptr<components::TPngPack> packHolder_;
  components::TPngPack& pack;
  QImage dragMask;
  std::unique_ptr<engine::TDownloaderThread> updater;
  std::unique_ptr<BrowserPanel> browser;
  bool browserLoaded = false;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildForm();
  const platform::ResourceBundle& Resources() const {
    return *environment_.configuration->resources;
  }
  engine::Settings& AppSettings() const { return environment_.configuration->AppSettings; }
  std::u16string Product() const { return environment_.configuration->productName; }
  // An error inside a creation step or a handler: shown under the product's name, and the step
  // ends there.
  template <typename Step>
  void Guarded(Step step);
  components::TImgBtn* AddButton(const skin::FormControl& control, std::function<void()> onClick);
  components::TALProgressBar* AddBar(const skin::FormControl& control);
  TLabel* AddLabel(const skin::FormControl& control, Qt::Alignment alignment);
  components::TImgBtn* ButtonNamed(std::string_view name) const;
  QImage FormPicture(const std::string& name) const;
  void CreateBackground();
  void CreateForeground();
  void SwitchLanguage(std::int32_t base);
  void OpenLink(const QUrl& address);
  void EndDrag();
  bool SkinComplete();
  void SetProductTitle();
  void UpdateShape();
  void ShowPreview();
  void KeepWindowsOnScreen();
  void PrepareForKeyboardAndAssistiveTools();
  void ShowLanguageButtons();

  const WindowEnvironment& environment_;
  TMainForm* background_;            // the foreground's; null in the background window
  TMainForm* foreground_ = nullptr;  // the background's, while there is one
  bool dragFromForeground_ = false;  // in the background: the last drag began on the foreground
  std::vector<QWidget*> controls_;   // form order
  std::unique_ptr<Taskbar> ownedTaskbar_;
  engine::RunState applied_;  // what the runs handed over last
  QImage picture_;            // the background picture as the pack holds it
  QImage layered_;
  QRegion shape_;
  QRegion controlsShape_;  // the foreground's controls
  QRegion buttonsInside_;  // where the buttons' own pictures are at least half opaque
  QRegion inside_;         // where the picture is at least half opaque
  bool compositing_ = true;
  bool startFailed_ = false;
  // A press on a draggable place waits until the pointer moves with the button held.
  bool dragPending_ = false;
  bool manualDrag_ = false;
  QPoint pressGlobal_;
  QPoint pressWindowPos_;
  QElapsedTimer lastRepaint_;
  bool repaintPending_ = false;
  std::vector<PreviewStatus> previewStatuses_;
  std::size_t previewStep_ = 0;
  QTimer previewTimer_;
};

}  // namespace window
