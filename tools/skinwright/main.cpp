// skinwright: the operator's tool that writes the settings and the skin into a launcher
// executable.

#include <CLI/CLI.hpp>
#include <iostream>

#include "Commands.h"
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
