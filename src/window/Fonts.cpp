/*
 * Registers a font from the launcher's resources with Qt, or explains in a box why the launcher
 * cannot start. RegisterFontResource finds the bytes under the name derived from the font entry
 * and hands them to QFontDatabase. If either step fails, Details composes the text and CannotStart
 * shows it and supplies the false that is returned.
 */
#include "window/Fonts.h"

#include <QByteArray>
#include <QFontDatabase>

#include "engine/formats/Dialogs.h"
#include "engine/formats/Messages.h"
#include "engine/formats/Text.h"

namespace window {
namespace {

// The plain words behind a failed font: which entry names what, and how an operator mends it.
std::u16string Details(std::uint16_t entryId, const std::u16string& fontEntry,
                       const std::u16string& problem, const std::filesystem::path& launcher) {
  // Only the first bar splits the entry: "ABC|Some Face" has it at 3, giving "ABC" and "Some
  // Face". A further bar would stay in the face.
  const auto bar = fontEntry.find(u'|');
  const std::u16string entry = u"Entry " + engine::Utf8ToUtf16(std::to_string(entryId)) +
                               u" of the launcher's string table, \"" + fontEntry + u"\", ";
  const std::u16string mend =
      u"\nThe server's operator mends the launcher with: skinwright font set " +
      engine::Utf8ToUtf16(launcher.string()) + u" FONT.otf --face \"FACE\"";
  // Without a bar there is no resource and face to quote, so the expected form is shown and the
  // problem text is left out.
  if (bar == std::u16string::npos) {
    return entry + u"should name the labels' font as RESOURCE|FACE." + mend;
  }
  return entry + u"names the labels' font: the resource \"" + fontEntry.substr(0, bar) +
         u"\" with the face \"" + fontEntry.substr(bar + 1) + u"\". " + problem + mend;
}

// The system's own box: the launcher cannot start.
bool CannotStart(engine::Dialogs& dialogs, const std::u16string& caption,
                 const std::u16string& details) {
  engine::ShowStartFailure(dialogs, u"Failure", caption, engine::DialogIcon::Error, details);
  return false;
}

}  // namespace

bool RegisterFontResource(const platform::ResourceBundle& resources, std::uint16_t entryId,
                          const std::u16string& fontEntry, const std::filesystem::path& launcher,
                          engine::Dialogs& dialogs) {
  const std::u16string name = engine::FontResourceName(fontEntry);
  const auto bytes = resources.Find(platform::ResourceType::RcData, engine::Utf16ToUtf8(name));
  if (!bytes) {
    return CannotStart(
        dialogs, u"FindResource",
        Details(entryId, fontEntry, u"The launcher holds no resource of that name.", launcher));
  }
  // This constructor copies the bytes, so the font data does not depend on the resource's memory.
  const QByteArray data(reinterpret_cast<const char*>(bytes->data()),
                        static_cast<qsizetype>(bytes->size()));
  // Qt returns an id from 0 upwards, or -1 on failure. The id is not kept, so the font stays
  // registered.
  if (QFontDatabase::addApplicationFontFromData(data) < 0) {
    return CannotStart(
        dialogs, u"AddFontMemResourceEx",
        Details(entryId, fontEntry,
                u"That resource is no font file the system can load (TrueType or OpenType).",
                launcher));
  }
  return true;
}

}  // namespace window
