// The window's start and end as players and operators meet them: the product's name, a skin
// that lacks pictures, the preview of a skin, and a game that cannot be started.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <set>
#include <vector>

#include "components/PngPack.h"
#include "engine/formats/Branding.h"
#include "skin/FormLayout.h"
#include "skin/PackFormat.h"
#include "support/FaultyServer.h"
#include "window/Misc.h"
#include "window/WindowFixture.h"  // IWYU pragma: keep

namespace window_tests {
namespace {

using window::TLabel;
using window::TMainForm;

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// The product's name stands in the window's title and the desktop entry; without one the
// shortcut's name does, so the default launcher looks as it always did.
// Replaces the launcher's image pack with the default skin's pictures of `ids`, leaving out
// `missing` and giving `unreadable` bytes that are no picture.
void PutPackOf(platform::ResourceBundle& resources, const std::vector<std::int32_t>& ids,
               const std::set<std::int32_t>& missing, const std::set<std::int32_t>& unreadable) {
  components::TPngPack full;
  full.Load(resources, skin::kPackResourceId);
  std::vector<skin::PackImage> images;
  for (const std::int32_t id : ids) {
    if (missing.contains(id)) {
      continue;
    }
    if (unreadable.contains(id)) {
      images.push_back({id, Bytes("not a picture")});
      continue;
    }
    const auto png =
        skin::PngAt(full.Contents().body, skin::FindEntry(full.Contents(), id)->offset);
    images.push_back({id, {png->begin(), png->end()}});
  }
  resources.Put(platform::ResourceKey::Id(platform::ResourceType::RcData, skin::kPackResourceId),
                skin::BuildPack(images));
}

TEST_F(WindowFixture, TheWindowsCarryTheProductsName) {
  const struct {
    const char* product;  // the "product" resource, or none
    const char* title;
  } cases[] = {
      {nullptr, "Orvane Quillmoor"},
      {"Starfall Online", "Starfall Online"},
  };
  for (const auto& c : cases) {
    if (c.product != nullptr) {
      resources.Put(platform::ResourceKey::Named(platform::ResourceType::RcData,
                                                 std::string(engine::kProductResource)),
                    Bytes(c.product));
    }
    configuration.productName =
        engine::ProductName(resources, configuration.AppSettings.shortcutName);
    CreateWindows();
    WaitForRun();
    EXPECT_EQ(background->windowTitle(), c.title);
    EXPECT_EQ(Fg().windowTitle(), c.title);
    const std::string entry = testing_support::ReadFile(dir / "Desktop/Orvane Quillmoor.desktop");
    EXPECT_NE(entry.find(std::string("\nComment=Play ") + c.title + "\n"), std::string::npos)
        << entry;
    EXPECT_NE(entry.find(std::string("\nStartupWMClass=") + c.title + "\n"), std::string::npos);
    DeleteWindows();
  }
}

// A pack without a picture the window needs ends the start with a box that names the pictures,
// instead of a window that waits for ever.
TEST_F(WindowFixture, ASkinWithoutItsPicturesEndsTheStartNamingThem) {
  PutPackOf(resources, TMainForm::PicturesNeeded(), {51, 54}, {53});

  background = new TMainForm(environment, nullptr);
  background->FormCreate();
  EXPECT_TRUE(background->StartFailed());
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  const std::string text = engine::Utf16ToUtf8(dialogs.Boxes()[0].text);
  EXPECT_NE(text.find("lacks the pictures 51, 54."), std::string::npos) << text;
  EXPECT_NE(text.find("cannot be read: 53."), std::string::npos) << text;
  EXPECT_NE(text.find("skinwright pack set " + (folder / "launcher").string()), std::string::npos);
  EXPECT_EQ(dialogs.Boxes()[0].icon, engine::DialogIcon::Error);
  EXPECT_FALSE(fs::exists(dir / "Desktop/Orvane Quillmoor.desktop"));
}

// With the language buttons shown, the window needs their pictures and the second language's
// too; the box says which, and what the buttons need.
TEST_F(WindowFixture, WithTheLanguageButtonsShownTheSkinNeedsTheirPictures) {
  resources.Put(platform::ResourceKey::Named(platform::ResourceType::RcData, "language-buttons"),
                Bytes("on"));
  PutPackOf(resources, TMainForm::PicturesNeeded(true), {65, 152}, {});

  background = new TMainForm(environment, nullptr);
  background->FormCreate();
  EXPECT_TRUE(background->StartFailed());
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  const std::string text = engine::Utf16ToUtf8(dialogs.Boxes()[0].text);
  EXPECT_NE(text.find("lacks the pictures 65, 152."), std::string::npos) << text;
  EXPECT_NE(text.find("60 to 67 (the language buttons: up, over, down, disabled)"),
            std::string::npos)
      << text;
}

// The preview shows the skin with its texts and does nothing else: no update (the server hears
// nothing), no shortcut, and start and full check stay without effect. Its labels tell what its
// bars show, as they do in a download.
TEST_F(WindowFixture, ThePreviewShowsTheSkinWithoutUpdating) {
  testing_support::FaultyServer server;
  SetBaseUrl(server.BaseUrl());
  environment.preview = true;
  CreateWindows();
  QCoreApplication::processEvents();
  EXPECT_EQ(Fg().updater, nullptr);
  EXPECT_EQ(Fg().windowTitle(), "Orvane Quillmoor (preview)");
  EXPECT_EQ(Fg().lblStatus->text(), "Preview: no update, the server is not asked");
  // The lower bar is the whole update's, of which the sizes label tells; the upper bar is the
  // current file's.
  const auto percent = [](const components::TALProgressBar* bar) {
    return bar->Position() * 100 / bar->Max();
  };
  EXPECT_EQ(percent(Fg().total_progress), 35);
  EXPECT_EQ(Fg().downloadStatus->text(), "121 MB of 345 MB (35%)");
  EXPECT_EQ(Fg().total_progress->Max(), 345'000'000);
  EXPECT_EQ(Fg().speedStatus->text(), "2.4 MB/s");
  EXPECT_EQ(percent(Fg().file_progress), 60);
  EXPECT_TRUE(Fg().StartBtn->Enabled());
  const skin::FormControl& start = *skin::FindControl("StartBtn");
  EXPECT_EQ(Fg().StartBtn->size(), QSize(start.width, start.height));  // a frame, not the strip
  Fg().StartBtnClick();
  Fg().FullCheckBtnClick();
  QCoreApplication::processEvents();
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(Fg().updater, nullptr);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_FALSE(fs::exists(dir / "Desktop/Orvane Quillmoor.desktop"));
  EXPECT_TRUE(dialogs.Boxes().empty());
}

// The preview's status line shows the skin's own status texts in turn, each language's in its
// face, so that an operator sees that each of them fits; every round begins with the line that
// says it is a preview. Its timer moves it on.
TEST_F(WindowFixture, ThePreviewShowsEveryStatusOfEveryLanguageInTurn) {
  resources.Put(platform::ResourceKey::Id(platform::ResourceType::String, 100),
                Bytes("Quattrocento|Second Face"));
  environment.preview = true;
  CreateWindows();
  const std::pair<const char*, const char*> expected[] = {
      {"Preview: no update, the server is not asked", "Quattrocento"},
      {"Checking files, please wait...", "Quattrocento"},
      {"Checking ", "Quattrocento"},
      {"Could not update files", "Quattrocento"},
      {"Downloading data/textures/landscape-quillmoor.pak", "Quattrocento"},
      {"Extracting ", "Quattrocento"},
      {"You may start the game", "Quattrocento"},
      {"All files are up to date", "Quattrocento"},
      {"Downloading updates list", "Quattrocento"},
      {"Update Failed", "Quattrocento"},
      {"Loading...", "Quattrocento"},
      {"Verificando os arquivos...", "Second Face"},
      {"Verificando ", "Second Face"},
      {"Não foi possível atualizar os arquivos", "Second Face"},
      {"Baixando data/textures/landscape-quillmoor.pak", "Second Face"},
      {"Extraindo ", "Second Face"},
      {"Você já pode iniciar o jogo!", "Second Face"},
      {"Todos os arquivos estão atualizados", "Second Face"},
      {"Baixando a lista de atualizações...", "Second Face"},
      {"A atualização falhou", "Second Face"},
      {"Carregando...", "Second Face"},
      {"Preview: no update, the server is not asked", "Quattrocento"},  // and round again
  };
  for (const auto& [caption, face] : expected) {
    EXPECT_EQ(Fg().lblStatus->text().toStdString(), caption);
    for (const TLabel* label : {Fg().lblStatus, Fg().downloadStatus, Fg().speedStatus}) {
      EXPECT_EQ(label->font().family().toStdString(), face) << caption;
    }
    Fg().NextPreviewStatus();
  }
  // The clock moves the line on by itself.
  const QString shown = Fg().lblStatus->text();
  QElapsedTimer waited;
  waited.start();
  ui.ProcessUntil([&] { return Fg().lblStatus->text() != shown || waited.elapsed() > 10'000; });
  EXPECT_NE(Fg().lblStatus->text(), shown);
  EXPECT_EQ(Fg().updater, nullptr);
}

// A game that cannot be started is reported with its path and the reason, and the launcher stays
// (in its own folder) so that the player can repair the game with a full check.
TEST_F(WindowFixture, AGameThatCannotStartIsReportedAndTheLauncherStays) {
  environment.startProgram = &window::StartDetached;
  CreateWindows();
  WaitForRun();
  background->show();
  const fs::path game = folder / "bin/game";
  fs::create_directories(game.parent_path());
  const struct {
    const char* contents;  // nullptr: no file
    fs::perms permissions;
    const char* reason;
  } cases[] = {
      {nullptr, fs::perms::none, "No such file or directory"},
      {"#!/bin/sh\n", fs::perms(0644), "Permission denied"},
      {"not a program", fs::perms(0755), "Exec format error"},
  };
  for (const auto& c : cases) {
    fs::remove(game);
    if (c.contents != nullptr) {
      testing_support::WriteFile(game, c.contents);
      fs::permissions(game, c.permissions);
    }
    const std::size_t before = dialogs.Boxes().size();
    Fg().StartBtnClick();
    const auto boxes = dialogs.Boxes();
    ASSERT_EQ(boxes.size(), before + 1) << c.reason;
    const auto& box = boxes.back();
    EXPECT_EQ(box.caption, u"Unable to start the game");
    EXPECT_NE(box.text.find(engine::Utf8ToUtf16(game.string())), std::u16string::npos);
    EXPECT_NE(box.text.find(engine::Utf8ToUtf16(c.reason)), std::u16string::npos)
        << engine::Utf16ToUtf8(box.text);
    EXPECT_NE(box.details.find(u"Error: " + engine::Utf8ToUtf16(c.reason)), std::u16string::npos);
    EXPECT_TRUE(background->isVisible()) << c.reason;
    EXPECT_EQ(fs::current_path(), folder);
  }
  // Once the game can start, the launcher ends.
  testing_support::WriteFile(game, "#!/bin/sh\nexit 0\n");
  fs::permissions(game, fs::perms(0755));
  Fg().StartBtnClick();
  EXPECT_FALSE(background->isVisible());
}

}  // namespace
}  // namespace window_tests
