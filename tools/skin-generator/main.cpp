// skin-generator: draws the launcher's default skin pictures into a folder.
//
//   skin-generator OUT_DIR
//
// Every run writes the same pixels, so the pictures can be regenerated and compared.

#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <exception>

#include "Background.h"
#include "Canvas.h"
#include "FormButtons.h"
#include "Icon.h"
#include "PackButtons.h"
#include "Preview.h"
#include "ProgressBar.h"

int main(int argc, char** argv) {
  // Drawing needs no screen; the offscreen platform works on servers and in CI.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  try {
    skingen::LoadSkinFont(SKIN_FONT_FILE);
    skingen::Pictures pictures;
    skingen::AddBackground(pictures);
    skingen::AddPackButtons(pictures);
    skingen::AddFormButtons(pictures);
    skingen::AddProgressBar(pictures);
    skingen::AddIcon(pictures);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const auto& [name, image] : pictures) {
      skingen::SavePng(image, out.filePath(name));
    }
    skingen::SavePng(skingen::ComposePreview(pictures), out.filePath("preview.png"));
    std::printf("wrote %zu pictures and preview.png to %s\n", pictures.size(), argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "skin-generator: %s\n", error.what());
    return 1;
  }
  return 0;
}
