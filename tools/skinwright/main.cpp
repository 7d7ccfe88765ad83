// skinwright: the operator's tool that writes the settings and the skin into a launcher
// executable.

#include <CLI/CLI.hpp>
#include <iostream>

#include "Commands.h"
#include "SkinCommands.h"
#include "ToolError.h"

namespace {

constexpr int kUsageError = 2;

void AddSettingsCommands(CLI::App& app) {
  auto* settings = app.add_subcommand("settings", "Write or show the launcher's settings record");
  settings->require_subcommand(1);

  static skinwright::SettingsOptions options;
  static std::string exe;
  auto* set = settings->add_subcommand("set", "Write the six settings fields into EXE");
  set->add_option("EXE", exe, "Launcher executable to configure")->required();
  set->add_option("--base-url", options.baseUrl, "Address of the update server, ending with \"/\"")
      ->required();
  set->add_option("--game-path", options.gamePath,
                  "Game executable, relative to the launcher's folder")
      ->required();
  set->add_option("--reserved", options.reserved, "Reserved text (kept, not used)");
  set->add_option("--shortcut", options.shortcutName, "Name of the desktop shortcut (empty: none)");
  set->add_option("--no-shortcut", options.noShortcut,
                  "Switch text: anything but \"0\" turns the desktop shortcut off")
      ->default_str("0");
  set->add_option("--backup", options.backup,
                  "Switch text: anything but \"0\" empties the backup folder on a full check")
      ->default_str("0");
  set->callback([] { skinwright::SetSettings(exe, options); });

  auto* show = settings->add_subcommand("show", "Print the settings fields of EXE");
  show->add_option("EXE", exe, "Launcher executable")->required();
  show->callback([] { std::cout << skinwright::ShowSettings(exe); });
}

void AddStringsCommands(CLI::App& app) {
  auto* strings = app.add_subcommand("strings", "Replace or show the string table");
  strings->require_subcommand(1);

  static std::string exe, file;
  auto* set = strings->add_subcommand("set", "Replace EXE's string table with FILE's entries");
  set->add_option("EXE", exe, "Launcher executable")->required();
  set->add_option("FILE", file, "String table text: lines of ID \"text\"")->required();
  set->callback([] { skinwright::SetStrings(exe, file); });

  auto* show = strings->add_subcommand("show", "Print EXE's string table in the same form");
  show->add_option("EXE", exe, "Launcher executable")->required();
  show->callback([] { std::cout << skinwright::ShowStrings(exe); });
}

void AddResourceCommands(CLI::App& app) {
  auto* resource = app.add_subcommand("resource", "Low-level access to the resource bundle");
  resource->require_subcommand(1);

  static std::string exe, type, key, file;
  auto* list = resource->add_subcommand("list", "List EXE's resources with their sizes");
  list->add_option("EXE", exe, "Launcher executable")->required();
  list->callback([] { std::cout << skinwright::ListResources(exe); });

  auto addKey = [](CLI::App* command) {
    command->add_option("EXE", exe, "Launcher executable")->required();
    command->add_option("TYPE", type, "rcdata, string or a type number")->required();
    command->add_option("KEY", key, "An id from 0 to 65535, or a name")->required();
  };
  auto* put = resource->add_subcommand("put", "Store FILE's bytes as the resource TYPE KEY");
  addKey(put);
  put->add_option("FILE", file, "File to embed")->required();
  put->callback([] { skinwright::PutResource(exe, type, key, file); });

  auto* get = resource->add_subcommand("get", "Write the resource TYPE KEY to OUT");
  addKey(get);
  get->add_option("OUT", file, "File to write")->required();
  get->callback([] { skinwright::GetResource(exe, type, key, file); });

  auto* remove = resource->add_subcommand("remove", "Remove the resource TYPE KEY");
  addKey(remove);
  remove->callback([] { skinwright::RemoveResource(exe, type, key); });
}

void AddSkinCommands(CLI::App& app) {
  static std::string exe, file, out, id, name, face;
  static std::vector<std::string> items;

  auto* pack = app.add_subcommand("pack", "Build, embed, list or extract the image pack");
  pack->require_subcommand(1);
  auto* build = pack->add_subcommand("build", "Write a pack file of the given pictures");
  build->add_option("OUT", out, "Pack file to write")->required();
  build->add_option("IMAGES", items, "ID=FILE.png, in pack order")->required();
  build->callback([] { skinwright::BuildPackFile(out, items); });
  auto* set = pack->add_subcommand("set", "Build a pack and embed it in EXE (raw data 1)");
  set->add_option("EXE", exe, "Launcher executable")->required();
  set->add_option("IMAGES", items, "ID=FILE.png, in pack order")->required();
  set->callback([] { skinwright::SetPack(exe, items); });
  auto* list = pack->add_subcommand("list", "List ids, offsets and sizes of a pack");
  list->add_option("FILE", file, "Launcher executable or pack file")->required();
  list->callback([] { std::cout << skinwright::ListPack(file); });
  auto* extract = pack->add_subcommand("extract", "Write one picture of a pack to OUT.png");
  extract->add_option("FILE", file, "Launcher executable or pack file")->required();
  extract->add_option("ID", id, "Image id")->required();
  extract->add_option("OUT", out, "PNG file to write")->required();
  extract->callback([] { skinwright::ExtractPackImage(file, id, out); });

  auto* strip = app.add_subcommand(
      "strip", "Encode animation frames into the strip a button cuts back into them");
  strip->add_option("OUT", out, "Strip PNG to write")->required();
  strip->add_option("FRAMES", items, "Frame PNGs, first to last, all of one size")->required();
  strip->callback([] { skinwright::MakeStrip(out, items); });

  auto* font = app.add_subcommand("font", "Replace the labels' font");
  font->require_subcommand(1);
  auto* fontSet = font->add_subcommand("set", "Embed FONT and make every language use it");
  fontSet->add_option("EXE", exe, "Launcher executable")->required();
  fontSet->add_option("FONT", file, "TrueType or OpenType font file")->required();
  fontSet->add_option("--face", face, "The font's face (family) name")->required();
  fontSet->add_option("--name", name, "Resource name (default: the font file's name)");
  fontSet->callback([] {
    skinwright::SetFont(exe, file,
                        name.empty() ? std::filesystem::path(file).stem().string() : name, face);
  });

  auto* form = app.add_subcommand("form", "Replace or list the pictures of the window's form");
  form->require_subcommand(1);
  auto* formSet = form->add_subcommand("set", "Embed pictures of the form's buttons and bars");
  formSet->add_option("EXE", exe, "Launcher executable")->required();
  formSet->add_option("PICTURES", items, "NAME=FILE.png, NAME as form list prints it")->required();
  formSet->callback([] { skinwright::SetFormPictures(exe, items); });
  auto* formList = form->add_subcommand("list", "List the form's pictures and their sizes");
  formList->add_option("EXE", exe, "Launcher executable")->required();
  formList->callback([] { std::cout << skinwright::ListFormPictures(exe); });
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"skinwright: writes the settings and the skin into a launcher executable"};
  app.require_subcommand(1);
  app.footer(
      "Example:\n  skinwright settings set launcher --base-url https://updates.example.org/ "
      "--game-path bin/client --shortcut \"My Game\"\n"
      "Run 'skinwright COMMAND --help' for the options of each command.");
  AddSettingsCommands(app);
  AddStringsCommands(app);
  AddResourceCommands(app);
  AddSkinCommands(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : kUsageError;
  } catch (const skinwright::ToolError& error) {
    std::cerr << "skinwright: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
