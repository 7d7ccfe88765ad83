#include "window/Fonts.h"

#include <QByteArray>
#include <QFontDatabase>
#include <cstdlib>

#include "engine/formats/Dialogs.h"
#include "engine/formats/Text.h"

namespace window {

void RegisterFontResource(const platform::ResourceBundle& resources, const std::u16string& name) {
  const auto bytes = resources.Find(platform::ResourceType::RcData, engine::Utf16ToUtf8(name));
  if (!bytes) {
    engine::ShowMessageBox(u"Failure", u"FindResource", engine::DialogIcon::Error);
    std::_Exit(1);
  }
  const QByteArray data(reinterpret_cast<const char*>(bytes->data()),
                        static_cast<qsizetype>(bytes->size()));
  if (QFontDatabase::addApplicationFontFromData(data) < 0) {
    engine::ShowMessageBox(u"Failure", u"AddFontMemResourceEx", engine::DialogIcon::Error);
    std::_Exit(1);
  }
}

}  // namespace window
