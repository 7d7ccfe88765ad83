#include "FilesXml.h"

#include <cstdio>

#include "engine/formats/Dialogs.h"
#include "engine/formats/Md5.h"
#include "engine/formats/Sha256.h"
#include "engine/formats/Text.h"
#include "engine/formats/UpdateList.h"
#include "platform/Files.h"

namespace publish {
namespace {

std::string EscapeAttribute(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string Element(const char* name, const ListedFile& file, bool withOnce) {
  std::string line = std::string("  <") + name + " path=\"" + EscapeAttribute(file.path) +
                     "\" hash=\"" + file.hash + "\" size=\"" + std::to_string(file.size) + "\"";
  if (!file.sha256.empty()) {
    line += " sha256=\"" + file.sha256 + "\"";
  }
  if (withOnce && file.once) {
    line += " once=\"\"";
  }
  return line + "/>\n";
}

// Keeps a damaged previous list from printing boxes: it is simply not used.
class SilentDialogs final : public engine::Dialogs {
 public:
  void ShowMessageBox(const std::u16string&, const std::u16string&, engine::DialogIcon) override {
    failed = true;
  }
  bool failed = false;
};

}  // namespace

std::string FormatEntries(const ListEntries& entries) {
  std::string out;
  if (entries.self) {
    out += Element("self", *entries.self, false);
  }
  for (const auto& file : entries.files) {
    out += Element(file.critical ? "critical" : "file", file, true);
  }
  return out;
}

std::string FormatList(std::uint64_t timestamp, std::optional<std::int64_t> expires,
                       const ListEntries& entries) {
  std::string header = "  <header timestamp=\"" + FormatTimestamp(timestamp) + "\"";
  if (expires) {
    header += " expires=\"" + std::to_string(*expires) + "\"";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<files>\n" + header + "/>\n" +
         FormatEntries(entries) + "</files>\n";
}

std::string FormatTimestamp(std::uint64_t timestamp) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(timestamp));
  return text;
}

std::optional<PreviousList> ReadPreviousList(const std::filesystem::path& file) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::ReadWholeFile(file);
  } catch (const platform::FileError&) {
    return std::nullopt;
  }
  SilentDialogs dialogs;
  // Put back afterwards: a caller (a test's recorder) may have dialogs of its own installed.
  engine::Dialogs* const callersDialogs = engine::SetDialogs(&dialogs);
  engine::ListResult read = engine::ParseUpdateList(
      std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  engine::SetDialogs(callersDialogs);
  if (!read || dialogs.failed) {
    return std::nullopt;
  }
  PreviousList previous;
  previous.bytes = std::move(bytes);
  const engine::UpdateList& list = read->list;
  const std::vector<engine::File>& files = read->files;
  previous.timestamp = list.timestamp;
  previous.expires = list.expires;
  auto sha256 = [](const std::optional<engine::Sha256Digest>& digest) {
    return digest ? engine::HexDigest(*digest) : std::string();
  };
  if (list.self) {
    previous.entries.self = ListedFile{engine::Utf16ToUtf8(list.self->path),
                                       list.self->hash,
                                       list.self->size,
                                       false,
                                       false,
                                       sha256(list.self->sha256)};
  }
  for (const auto& entry : files) {
    previous.entries.files.push_back(ListedFile{engine::Utf16ToUtf8(entry.path),
                                                engine::HexDigest(entry.hash), entry.size,
                                                entry.critical, entry.once, sha256(entry.sha256)});
  }
  if (previous.entries.self) {
    previous.byPath[previous.entries.self->path] = *previous.entries.self;
  }
  for (const auto& entry : previous.entries.files) {
    previous.byPath[entry.path] = entry;
  }
  return previous;
}

}  // namespace publish
