// The foreground window's commands: close, minimise, the links, the full check, starting the
// game, and the language switch with ApplyLanguage.

#include <QCoreApplication>
#include <cstdlib>

#include "engine/formats/Dialogs.h"
#include "engine/formats/DiskPath.h"
#include "engine/formats/Settings.h"
#include "engine/formats/Text.h"
#include "skin/SkinPictures.h"
#include "window/MainWnd.h"
#include "window/RenderStatus.h"

namespace window {

void TMainForm::ApplyLanguage(const std::u16string& trailing) {
  engine::LoadMessages(messages, engine::StringTable(Resources()), langBase);
  RenderStatus(*lblStatus, *downloadStatus, *speedStatus, messages, trailing);
  // The pictures go straight into the buttons' picture objects. An animated button then cuts its
  // frames again at once: the frames of the language before would otherwise stay in use.
  for (const skin::PackButtonPicture& row : skin::kPackButtonPictures) {
    components::TImgBtn& button = *ButtonNamed(row.control);
    const components::Picture picture =
        components::Picture::FromPng(pack.GetImage(langBase + row.offset));
    bool showNow = false;  // the picture for the button's state as it is
    switch (row.state) {
      case skin::PackButtonState::Disabled:
        button.DisPict() = picture;
        showNow = !button.Enabled();
        break;
      case skin::PackButtonState::UpAndDown:
        button.UpPict() = picture;
        button.DownPict() = picture;
        showNow = button.Enabled();
        break;
      case skin::PackButtonState::Over:
        button.OverPict() = picture;
        break;
    }
    // A strip is never shown whole: the button would take its size.
    const bool strip = picture.Height() > button.height();
    if (showNow && !strip) {
      button.Show(picture);
    }
  }
  for (components::TImgBtn* button : {FullCheckBtn, StartBtn}) {
    if (button->FramesCount() > 1) {
      button->RenewFrames();
    }
  }
}

void TMainForm::SwitchLanguage(std::int32_t base) {
  if (base == langBase) {
    return;
  }
  // The message the status records comes again in the new language, with its argument (the
  // path of the file that arrives).
  langBase = base;
  ApplyLanguage(applied_.status.argument);
}

void TMainForm::engBtnClick() {
  SwitchLanguage(engBtn->property("Tag").toInt());
}

void TMainForm::secondlangBtnClick() {
  SwitchLanguage(secondlangBtn->property("Tag").toInt());
}

void TMainForm::CloseBtnClick() {
  // The process ends at once with 0, as it always has; a script that asked to wait for the
  // update must not take a close before it succeeded for success.
  const bool succeeded = updater != nullptr && updater->Finished() &&
                         updater->Outcome() == engine::RunOutcome::Succeeded;
  const int code = environment_.quitAfterUpdate && !succeeded ? 1 : 0;
  // The run stops first, so that it leaves no temporary file behind.
  updater.reset();
  if (environment_.endProcess) {
    environment_.endProcess(code);  // at once, as it always has: the windows stay as they are
  }
  QCoreApplication::exit(code);
}

void TMainForm::MinBtnClick() {
  Background().showMinimized();
}

void TMainForm::OpenLink(const QUrl& address) {
  if (address.isEmpty()) {
    return;
  }
  if (environment_.openUrl) {
    environment_.openUrl(address);
  } else {
    OpenLinkAddress(address, *environment_.dialogs);
  }
}

void TMainForm::WebsiteBtnClick() {
  OpenLink(environment_.links.website);
}
void TMainForm::ForumBtnClick() {
  OpenLink(environment_.links.forum);
}
void TMainForm::FbBtnClick() {
  OpenLink(environment_.links.facebook);
}
void TMainForm::CpBtnClick() {
  OpenLink(environment_.links.youtube);
}
void TMainForm::LbBtnClick() {
  OpenLink(environment_.links.discord);
}

void TMainForm::FullCheckBtnClick() {
  if (environment_.preview) {
    return;
  }
  StartBtn->SetEnabled(false);
  FullCheckBtn->SetEnabled(false);
  StartUpdateRun({.fullCheck = true, .backup = false});
}

void TMainForm::StartBtnClick() {
  if (environment_.preview) {
    return;
  }
  const std::filesystem::path game =
      environment_.configuration->folder / engine::DiskPath(AppSettings().gamePath);
  const std::filesystem::path folder = game.parent_path();
  std::error_code ignored;
  std::filesystem::current_path(folder, ignored);
  // Started on its own, in its folder.
  const StartResult result =
      environment_.startProgram ? environment_.startProgram(game, folder) : StartResult{true, {}};
  if (!result) {
    // The launcher stays, in its own folder, so that the player can repair the game and retry.
    std::filesystem::current_path(environment_.configuration->folder, ignored);
    const std::u16string path = engine::Utf8ToUtf16(game.string());
    const std::u16string reason = engine::Utf8ToUtf16(result.reason);
    environment_.dialogs->ShowDetailedMessageBox(
        u"The game " + path + u" could not be started: " + reason +
            u".\nThe full-check button restores missing or damaged game files.",
        u"Unable to start the game", engine::DialogIcon::Error,
        u"Program: " + path + u"\nFolder: " + engine::Utf8ToUtf16(folder.string()) + u"\nError: " +
            reason);
    return;
  }
  Background().close();
}

}  // namespace window
