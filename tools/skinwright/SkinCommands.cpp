/*
 * Builds, changes and lists the launcher's pictures and sets the font of its labels. Arguments of
 * the form KEY=FILE are split, matched to a place in the window and checked for size; the accepted
 * bytes are then stored as they were read. Commands that change an executable open it for writing,
 * alter its resources in memory and save once after the checks, so a refusal ends them before the
 * save. Packs are always rebuilt whole from a map of id to PNG. Findings that do not justify a
 * refusal come back as warnings or as remarks in the listing.
 */
#include "SkinCommands.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "DefaultSkin.h"
#include "ExecutableFile.h"
#include "FontFaces.h"
#include "ReservedNames.h"
#include "engine/formats/Text.h"
#include "platform/ExecutableImage.h"
#include "platform/Files.h"
#include "skin/FormLayout.h"
#include "skin/LanguageButtons.h"
#include "skin/OpaqueWhite.h"
#include "skin/PackFormat.h"
#include "skin/Png.h"
#include "skin/SkinPictures.h"
#include "skin/Strip.h"

namespace skinwright {
namespace {

// Serves both as the text to append and as the text to search for, so a message that already ends
// with it does not say it twice.
constexpr std::string_view kNothingWritten = "nothing was written";

// Runs a command's checks: whatever refuses its input says that nothing was written.
template <typename Checks>
auto Refusing(Checks checks) {
  // The result of the checks passes straight through, which may be a value or nothing at all. Only
  // ToolError is reworded; other exceptions leave unchanged. Put nothing that saves a file inside
  // the callable, because the appended words would then be untrue.
  try {
    return checks();
  } catch (const ToolError& error) {
    std::string message = error.what();
    if (message.find(kNothingWritten) == std::string::npos) {
      message += "; " + std::string(kNothingWritten);
    }
    throw ToolError(message);
  }
}

std::vector<std::uint8_t> ReadInput(const std::filesystem::path& file) {
  try {
    return platform::ReadWholeFile(file);
  } catch (const platform::FileError& error) {
    throw ToolError(error.what());
  }
}

void WriteOutput(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  try {
    platform::ReplaceFileAtomically(file, bytes);
  } catch (const platform::FileError& error) {
    throw ToolError(error.what());
  }
}

skin::RgbaImage Decode(std::span<const std::uint8_t> png, const std::string& what) {
  try {
    return skin::DecodePng(png, what);
  } catch (const std::runtime_error& error) {
    throw ToolError(error.what());
  }
}

std::int32_t ParseId(const std::string& text) {
  std::int32_t id = 0;
  // The parse must use up the whole text: "50x" stops at the x and is refused, and so is a number
  // too large for 32 bits. A minus sign is accepted but a plus sign or leading space is not. Since
  // "050" and "50" both give 50, later comparisons use the number and not the text.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw ToolError("\"" + text + "\" is not an image id (a whole number such as 50 or -1)");
  }
  return id;
}

std::string PackIdList() {
  std::string ids;
  for (const auto& picture : skin::PackPictures()) {
    ids += (ids.empty() ? "" : ", ") + picture.key;
  }
  return ids;
}

// Splits "KEY=FILE" into the key and the file's name.
std::pair<std::string, std::string> SplitArgument(const std::string& argument) {
  // The first equals sign separates the two parts, so a file name may hold more of them:
  // "50=a=b.png" gives "50" and "a=b.png". An empty key or an empty file name is refused.
  const auto equals = argument.find('=');
  if (equals == std::string::npos || equals == 0 || equals + 1 == argument.size()) {
    throw ToolError("\"" + argument + "\" should read KEY=FILE.png");
  }
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

// Reads the PNG for a place of the window and refuses it unless it has the size the place needs.
std::vector<std::uint8_t> PictureFor(const skin::SkinPicture& place, const std::string& label,
                                     const std::string& file) {
  // The image is decoded only to learn its size. The caller gets the original file bytes, so the
  // picture is stored without being encoded again.
  auto png = ReadInput(file);
  const auto image = Decode(png, file);
  if (!skin::Fits(place.size, image.width, image.height)) {
    throw ToolError(file + " is " + skin::Extent(image.width, image.height) + ", but " + label +
                    " (" + place.what + ") must be " + skin::Describe(place.size) +
                    "; nothing was written");
  }
  return png;
}

// The checked pictures of "ID=FILE.png" arguments, by id.
std::map<std::int32_t, std::vector<std::uint8_t>> PackArguments(
    const std::vector<std::string>& images) {
  if (images.empty()) {
    throw ToolError("a pack needs at least one ID=FILE.png");
  }
  // The map orders the pictures by id, so the pack does not depend on the order of the arguments:
  // "50=a.png" followed by "-1=b.png" puts -1 first.
  std::map<std::int32_t, std::vector<std::uint8_t>> pictures;
  for (const auto& argument : images) {
    const auto [key, file] = SplitArgument(argument);
    const std::int32_t id = ParseId(key);
    const auto place = skin::PackPicture(id);
    if (!place) {
      throw ToolError("the window reads no image " + key + " from the pack; its images are " +
                      PackIdList() + " (see skinwright pack list --help); nothing was written");
    }
    // Tested before the picture is read, because emplace would silently keep the first picture and
    // drop the second.
    if (pictures.contains(id)) {
      throw ToolError("image " + key + " is given twice; nothing was written");
    }
    pictures.emplace(id, PictureFor(*place, "image " + key, file));
  }
  return pictures;
}

std::vector<std::uint8_t> PackBytes(const std::map<std::int32_t, std::vector<std::uint8_t>>& byId) {
  std::vector<skin::PackImage> pack;
  for (const auto& [id, png] : byId) {
    pack.push_back(skin::PackImage{id, png});
  }
  return skin::BuildPack(pack);
}

// The stored pack of an executable (its raw data 1) or of a pack file; for an executable, also
// whether it shows the language buttons.
skin::RestoredPack ReadPack(const std::filesystem::path& file, bool* languageButtons = nullptr) {
  std::vector<std::uint8_t> stored;
  // The content decides what the file is, not its extension: bytes that inspect as an executable
  // are opened as one, and anything else is taken to be a bare pack.
  const auto bytes = ReadInput(file);
  if (platform::InspectExecutable(bytes)) {
    const auto exe = ExecutableFile::Open(file);
    // Set only for an executable. For a pack file the caller's value stays as it was, so callers
    // must initialise it.
    if (languageButtons != nullptr) {
      *languageButtons = skin::LanguageButtonsShown(exe.Resources());
    }
    const auto pack = exe.Resources().Find(platform::ResourceType::RcData, skin::kPackResourceId);
    if (!pack) {
      throw ToolError(file.string() + " has no image pack; embed one with: skinwright pack set");
    }
    stored.assign(pack->begin(), pack->end());
  } else {
    stored = bytes;
  }
  // RestorePack reports the reason for a failure through this argument, which the error message
  // then puts into words.
  skin::PackProblem problem = skin::PackProblem::None;
  auto restored = skin::RestorePack(stored, &problem);
  if (!restored) {
    throw ToolError("the image pack of " + file.string() + " is " + skin::Describe(problem));
  }
  return std::move(*restored);
}

// The image each id of a pack shows (the entry nearest the end, as the launcher finds it).
std::map<std::int32_t, std::vector<std::uint8_t>> PackContents(const skin::RestoredPack& pack) {
  std::map<std::int32_t, std::vector<std::uint8_t>> byId;
  // The index runs from the end of the pack backwards, so the first entry met for an id is the
  // last one in the body. Later index entries with that id are skipped, and a pack rebuilt from
  // this map no longer carries those duplicates.
  for (const auto& entry : pack.index) {
    if (byId.contains(entry.id)) {
      continue;
    }
    if (const auto png = skin::PngAt(pack.body, entry.offset)) {
      byId.emplace(entry.id, std::vector<std::uint8_t>(png->begin(), png->end()));
    }
  }
  return byId;
}

std::string PixelSize(std::span<const std::uint8_t> png, const std::string& what,
                      const std::optional<skin::SkinPicture>& place, bool* fits) {
  // Every path sets the fits flag. A picture with no known place counts as fitting, since there is
  // no size to compare with; one that cannot be decoded counts as not fitting, and its text takes
  // the place of the size so that a listing can go on.
  try {
    const auto image = skin::DecodePng(png, what);
    *fits = !place || skin::Fits(place->size, image.width, image.height);
    return skin::Extent(image.width, image.height);
  } catch (const std::runtime_error&) {
    *fits = false;
    return "(not a readable PNG)";
  }
}

// For a language button's picture given to form set: where its pictures are now.
std::string LanguageButtonHint(const std::string& name) {
  for (const skin::LanguageButton& button : skin::kLanguageButtons) {
    // A prefix test at position 0. The added dot makes the control's name match as a whole, so a
    // longer name that merely begins with it is not taken for this button.
    if (name.rfind(std::string(button.control) + ".", 0) == 0) {
      return ". The pictures of " + std::string(button.what) + " are images " +
             std::to_string(skin::PictureId(button, skin::ButtonState::Up)) + " to " +
             std::to_string(skin::PictureId(button, skin::ButtonState::Disabled)) +
             " of the image pack (up, over, down, disabled): give them to skinwright pack set";
    }
  }
  return {};
}

// A warning when the picture holds opaque white, which the foreground window shows see-through.
std::optional<std::string> OpaqueWhiteWarning(const std::string& label,
                                              const skin::SkinPicture& place,
                                              std::span<const std::uint8_t> png) {
  // The label passed to the decoder matters only for its error text, which is dropped here.
  skin::OpaqueWhite white;
  try {
    // A strip passes the height of one frame so that the find can be reported by frame; a single
    // picture passes 0, and no frame number is added to the warning.
    white = skin::FindOpaqueWhite(skin::DecodePng(png, label),
                                  place.size.framesCount > 1 ? place.size.height : 0);
  } catch (const std::runtime_error&) {
    return std::nullopt;  // checked when it was read
  }
  if (white.pixels == 0) {
    return std::nullopt;
  }
  std::string where = "at " + std::to_string(white.x) + "," + std::to_string(white.y);
  if (place.size.framesCount > 1) {
    where += " of frame " + std::to_string(white.frame);
  }
  return label + " (" + place.what + ") holds opaque white (#FFFFFF) in " +
         std::to_string(white.pixels) + (white.pixels == 1 ? " pixel" : " pixels") +
         ", the first " + where +
         ", which the window shows see-through: the background shows there instead. Draw white "
         "as #FEFEFE where it should stay white";
}

}  // namespace

void BuildPackFile(const std::filesystem::path& out, const std::vector<std::string>& images) {
  // Only the argument checks run inside Refusing. Building and writing the pack stay outside, so a
  // failed write is not reported with the words added for refused input.
  WriteOutput(out, PackBytes(Refusing([&] { return PackArguments(images); })));
}

Warnings SetPack(const std::filesystem::path& exe, const std::vector<std::string>& images,
                 bool force) {
  // The arguments are checked before the stored pack is touched. Given pictures are then laid over
  // the kept ones, the pack is rebuilt and saved, and only after that are the warnings gathered,
  // so a warning never holds back the change.
  ExecutableFile file = ExecutableFile::OpenForWriting(exe, force);
  const auto given = Refusing([&] { return PackArguments(images); });
  std::map<std::int32_t, std::vector<std::uint8_t>> pictures;
  const platform::ResourceKey key =
      platform::ResourceKey::Id(platform::ResourceType::RcData, skin::kPackResourceId);
  if (const auto stored = file.Resources().Find(key)) {
    skin::PackProblem problem = skin::PackProblem::None;
    const auto pack = skin::RestorePack(*stored, &problem);
    // A pack that cannot be restored is not replaced by the given pictures alone, since that would
    // silently lose the others. The user must remove it explicitly first.
    if (!pack) {
      throw ToolError("the image pack in " + exe.string() + " is " + skin::Describe(problem) +
                      ", so its other pictures cannot be kept; nothing was written. Remove it "
                      "with: skinwright resource remove " +
                      exe.string() + " rcdata " + std::to_string(skin::kPackResourceId) +
                      ", then give every picture to pack set");
    }
    pictures = PackContents(*pack);
  }
  for (const auto& [id, png] : given) {
    // Assignment and not emplace, because a given picture must win over the stored one with the
    // same id.
    pictures[id] = png;
  }
  file.Resources().Put(key, PackBytes(pictures));
  file.Save();

  Warnings warnings;
  for (const auto& [id, png] : given) {
    if (id == -1) {
      continue;  // the background lies in the window without a colour key
    }
    // The place can be dereferenced without a test because PackArguments has already refused ids
    // that have none.
    if (auto white =
            OpaqueWhiteWarning("image " + std::to_string(id), *skin::PackPicture(id), png)) {
      warnings.push_back(std::move(*white));
    }
  }
  // Decides whether pictures used only with the language buttons count as needed; while those are
  // hidden, their absence gives no warning.
  const bool languageButtons = skin::LanguageButtonsShown(file.Resources());
  std::string missing;
  for (const auto& place : skin::PackPictures()) {
    if (place.onlyWithLanguageButtons && !languageButtons) {
      continue;
    }
    const std::int32_t id = ParseId(place.key);
    const auto it = pictures.find(id);
    if (it == pictures.end()) {
      missing += (missing.empty() ? "" : ", ") + place.key;
      continue;
    }
    bool fits = true;
    const auto size = PixelSize(it->second, "image " + place.key, place, &fits);
    // The given pictures passed the size check on reading, so a misfit found here comes from the
    // pack that was already stored. It is reported and not refused, which lets a pack be mended a
    // few pictures at a time.
    if (!fits) {
      warnings.push_back("image " + place.key + " that the pack kept is " + size + ", but " +
                         place.what + " must be " + skin::Describe(place.size) +
                         "; give a new one with pack set");
    }
  }
  if (!missing.empty()) {
    warnings.push_back("the pack still lacks image " + missing +
                       ", which the window needs (see skinwright pack list)");
  }
  return warnings;
}

std::string ListPack(const std::filesystem::path& file) {
  // Must start as false: ReadPack does not set it for a bare pack file, and the language buttons'
  // pictures are then not listed as missing.
  bool languageButtons = false;
  const auto pack = ReadPack(file, &languageButtons);
  std::string out = "id\toffset\tbytes\tpixels\tneeds\tpicture\n";
  std::set<std::int32_t> listed;
  // Body order reads best: the index is stored from the end backwards.
  for (auto it = pack.index.rbegin(); it != pack.index.rend(); ++it) {
    const auto place = skin::PackPicture(it->id);
    std::string line = std::to_string(it->id) + "\t" + std::to_string(it->offset) + "\t";
    // Each branch adds the same number of tab-separated columns, four after the offset, so rows
    // without a PNG still line up with the header.
    if (const auto png = skin::PngAt(pack.body, it->offset)) {
      bool fits = true;
      line += std::to_string(png->size()) + "\t" +
              PixelSize(*png, "image " + std::to_string(it->id), place, &fits);
      line += "\t" + (place ? skin::Describe(place->size) : std::string("-")) + "\t" +
              (place ? place->what : std::string("not read by the window"));
      if (!fits) {
        line += " (WRONG SIZE)";
      }
      if (IsDefaultSkinPicture(it->id, *png)) {
        line += " (still the default skin's picture)";
      }
    } else {
      line += "-\t(no PNG there)\t-\t-";
    }
    // Compares addresses, not contents: FindEntry gives the entry that counts for this id, and any
    // other entry with the same id is marked as hidden.
    if (skin::FindEntry(pack, it->id) != &*it) {
      line += " (hidden by a later image of the same id)";
    }
    out += line + "\n";
    // Recorded even when no PNG was found at the offset, so a broken entry gets one line and is
    // not listed again as missing.
    listed.insert(it->id);
  }
  for (const auto& place : skin::PackPictures()) {
    if (place.onlyWithLanguageButtons && !languageButtons) {
      continue;  // needed only once the language buttons are shown
    }
    if (!listed.contains(ParseId(place.key))) {
      out +=
          place.key + "\t-\t-\t(missing)\t" + skin::Describe(place.size) + "\t" + place.what + "\n";
    }
  }
  return out;
}

void ExtractPackImage(const std::filesystem::path& file, const std::string& id,
                      const std::filesystem::path& out) {
  const auto pack = ReadPack(file);
  // The lookup is the one ListPack uses for its hidden mark, so with duplicate ids the image
  // extracted is the one listed without that mark.
  const skin::PackEntry* entry = skin::FindEntry(pack, ParseId(id));
  if (entry == nullptr) {
    throw ToolError("the image pack of " + file.string() + " has no image " + id);
  }
  const auto png = skin::PngAt(pack.body, entry->offset);
  if (!png) {
    throw ToolError("image " + id + " of " + file.string() + " is not a complete PNG");
  }
  // Writes the stored bytes as they are, without decoding or encoding them again.
  WriteOutput(out, *png);
}

void MakeStrip(const std::filesystem::path& out, const std::vector<std::string>& frames,
               bool force) {
  std::vector<skin::RgbaImage> images;
  for (const auto& frame : frames) {
    images.push_back(Decode(ReadInput(frame), frame));
  }
  // Forcing skips both the size check and the count check. An empty list skips them too, because
  // the checks read the first image.
  if (!force && !images.empty()) {
    // The animated buttons of the form; the frames are for the one of their size.
    const skin::FormControl* button = nullptr;
    std::string animated;
    for (const auto& control : skin::kFormControls) {
      if (control.framesCount > 1) {
        animated += (animated.empty() ? "" : "; ") + std::string(control.what) + ": " +
                    std::to_string(control.framesCount) + " frames of " +
                    skin::Extent(static_cast<std::uint32_t>(control.width),
                                 static_cast<std::uint32_t>(control.height));
        // Only the first frame picks the button; this function does not compare the sizes of the
        // later frames with it.
        if (images[0].width == static_cast<std::uint32_t>(control.width) &&
            images[0].height == static_cast<std::uint32_t>(control.height)) {
          button = &control;
        }
      }
    }
    if (button == nullptr) {
      throw ToolError(frames[0] + " is " + skin::Extent(images[0].width, images[0].height) +
                      ", which is no animated button's size (" + animated +
                      "); add --force to make a strip of it anyway");
    }
    // The count must match exactly. If the matching button animates 4 frames, for example, then 3
    // or 5 images are refused.
    if (images.size() != button->framesCount) {
      throw ToolError(std::string(button->what) + " animates " +
                      std::to_string(button->framesCount) + " frames, but " +
                      std::to_string(images.size()) +
                      " were given; add --force to make a strip of them anyway");
    }
  }
  try {
    // A ToolError from WriteOutput already has its final wording and passes through; other runtime
    // errors from building the strip are turned into one, so the caller sees a single error type.
    WriteOutput(out, skin::EncodePng(skin::EncodeStrip(images)));
  } catch (const ToolError&) {
    throw;
  } catch (const std::runtime_error& error) {
    throw ToolError(error.what());
  }
}

void SetFont(const std::filesystem::path& exe, const std::filesystem::path& font,
             const std::string& name, const std::string& face, bool force) {
  // Everything about the font and its names is checked first. Then the language blocks are walked,
  // the old fonts removed, the new font stored and each block's entry pointed at it, with one save
  // at the end.
  ExecutableFile file = ExecutableFile::OpenForWriting(exe, force);
  const auto bytes = ReadInput(font);
  if (!LooksLikeFont(bytes)) {
    throw ToolError(font.string() + " is not a TrueType or OpenType font file");
  }
  // The bar separates the resource name from the face in a language block's entry, and readers
  // split at the first one, so a name holding a bar would be cut short.
  if (name.empty() || name.find('|') != std::string::npos || face.empty()) {
    throw ToolError(
        "the font's resource name and face must not be empty, and the name must not "
        "hold \"|\"");
  }
  // Named raw data is shared with other content, so a reserved name is refused here; otherwise the
  // font would be stored over that content.
  if (const auto owner = ReservedResourceName(name)) {
    throw ToolError("the resource name \"" + name + "\" holds " + *owner +
                    "; give the font another one with --name");
  }
  const auto faces = FacesInFontFile(font);
  if (faces.empty()) {
    throw ToolError(font.string() + " is not a font file that can be read");
  }
  // The entry is written with the family that MatchingFamily returns, not with the face as typed,
  // so it carries the name found in the font.
  const std::string family = MatchingFamily(faces, face);
  if (family.empty()) {
    throw ToolError(font.string() + " has no face \"" + face + "\"; its faces are " +
                    DescribeFaces(faces) + ". Give one of these names with --face");
  }

  auto& resources = file.Resources();
  std::vector<platform::ResourceKey> languages;
  // Language blocks start at 0, 100, 200 and so on, and the first absent block ends the walk.
  for (std::uint16_t base = 0; base < 65500; base = static_cast<std::uint16_t>(base + 100)) {
    const auto key = platform::ResourceKey::Id(platform::ResourceType::String, base);
    const auto entry = resources.Find(key);
    if (!entry) {
      break;
    }
    // The font this language used goes, unless it is the one being written.
    const std::string previous(entry->begin(), entry->end());
    // The part before the bar is the resource name: "A|B" gives "A". An entry without a bar is
    // taken whole as the name.
    const auto previousName = previous.substr(0, previous.find('|'));
    const auto previousKey =
        platform::ResourceKey::Named(platform::ResourceType::RcData, previousName);
    // Three guards before removal: an entry with no name points at nothing, a reserved name holds
    // something other than a font, and the name being written is about to be filled by Put.
    if (!previousName.empty() && !ReservedResourceName(previousName) &&
        !previousKey.Matches(platform::ResourceKey::Named(platform::ResourceType::RcData, name))) {
      resources.Remove(previousKey);
    }
    languages.push_back(key);
  }
  // Without a block there would be no entry naming the font, so storing it would leave it unused.
  if (languages.empty()) {
    throw ToolError(exe.string() +
                    " has no string table; embed one first with: skinwright "
                    "strings set");
  }
  resources.Put(platform::ResourceKey::Named(platform::ResourceType::RcData, name), bytes);
  const std::string entry = name + "|" + family;
  for (const auto& key : languages) {
    resources.Put(key, std::vector<std::uint8_t>(entry.begin(), entry.end()));
  }
  file.Save();
}

Warnings SetFormPictures(const std::filesystem::path& exe, const std::vector<std::string>& pictures,
                         bool force) {
  ExecutableFile file = ExecutableFile::OpenForWriting(exe, force);
  Warnings warnings;
  // Pictures are put into the in-memory resources while the later arguments are still being
  // checked. That is harmless because Save comes after the loop: if the third picture is refused,
  // the first two are dropped along with the file object.
  Refusing([&] {
    for (const auto& argument : pictures) {
      const auto [name, source] = SplitArgument(argument);
      const auto place = skin::FormPicture(name);
      if (!place) {
        throw ToolError("\"" + name + "\" is not a picture of the form; see skinwright form list" +
                        LanguageButtonHint(name));
      }
      auto png = PictureFor(*place, name, source);
      if (auto white = OpaqueWhiteWarning(name, *place, png)) {
        warnings.push_back(std::move(*white));
      }
      file.Resources().Put(
          platform::ResourceKey::Named(platform::ResourceType::RcData,
                                       std::string(skin::kFormPicturePrefix) + name),
          std::move(png));
    }
  });
  file.Save();
  return warnings;
}

std::string ListFormPictures(const std::filesystem::path& exe) {
  const ExecutableFile file = ExecutableFile::Open(exe);
  std::string out = "name\tpixels\tneeds\tpicture\n";
  for (const auto& place : skin::FormPictures()) {
    const auto png = file.Resources().Find(platform::ResourceType::RcData,
                                           std::string(skin::kFormPicturePrefix) + place.key);
    std::string size = "(missing)";
    // Stays true for a missing picture, so its row says only that it is missing and not also that
    // its size is wrong.
    bool fits = true;
    if (png) {
      size = PixelSize(*png, place.key, place, &fits);
    }
    out += place.key + "\t" + size + "\t" + skin::Describe(place.size) + "\t" + place.what +
           (fits ? "" : " (WRONG SIZE)") + "\n";
  }
  return out;
}

}  // namespace skinwright
