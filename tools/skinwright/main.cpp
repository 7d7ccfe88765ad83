// skinwright: the operator's tool that writes the settings and the skin into a launcher
// executable.

#include <CLI/CLI.hpp>
#include <iostream>
#include <map>
#include <optional>

#include "BrandCommands.h"
#include "Commands.h"
#include "LanguageCommands.h"
#include "SkinCommands.h"
#include "ToolError.h"
#include "TrustCommands.h"
#include "skin/FormLayout.h"
#include "skin/SkinPictures.h"

namespace {

// Exit code for a command line that cannot be used, whether the parser rejects it or a command
// throws UsageError; other ToolErrors give 1.
constexpr int kUsageError = 2;

// Whether the command may write into an executable without a launcher's resource bundle.
bool force = false;

// Commands that write into an executable call this; those that just read one do not, so --force is
// rejected there as an unknown option. The flags share one variable, which works because a run
// executes a single command.
void AddForce(CLI::App* command) {
  command->add_flag("--force", force,
                    "Write even into an executable without a launcher's resource bundle");
}

// Warnings go to stderr, which keeps stdout for the output of a command, so it can be piped or
// redirected.
void PrintWarnings(const skinwright::Warnings& warnings) {
  for (const auto& warning : warnings) {
    std::cerr << "skinwright: warning: " << warning << "\n";
  }
}

// Registers "settings set" and "settings show"; nothing runs until main parses the command line.
// The pattern is the same in the other Add functions: CLI11 keeps references to the variables
// bound to options, and the callbacks run after the function has returned. The variables are
// therefore static, and the callbacks can use them without a capture. A plain local here would
// leave both with a dangling reference.
void AddSettingsCommands(CLI::App& app) {
  auto* settings = app.add_subcommand("settings", "Write or show the launcher's settings record");
  // Requires exactly one subcommand, so "skinwright settings" alone is a usage error instead of a
  // run that does nothing.
  settings->require_subcommand(1);

  static std::string exe;
  // Each field's text, and its option: a field whose option is not given keeps what is stored.
  static std::map<std::string, std::pair<std::string, CLI::Option*>> fields;
  auto* set = settings->add_subcommand(
      "set", "Write settings fields into EXE; the fields not given keep what EXE has");
  set->add_option("EXE", exe, "Launcher executable to configure")->required();
  const std::pair<const char*, const char*> options[] = {
      {"--base-url",
       "http:// or https:// address of the published folder, ending with \"/\" (needed when EXE "
       "has no settings yet)"},
      {"--game-path",
       "Game executable, relative to the launcher's folder (needed when EXE has no settings yet)"},
      {"--reserved", "Reserved text (kept, not used)"},
      {"--shortcut", "Name of the desktop shortcut (empty: none)"},
      {"--no-shortcut",
       "Switch text: anything but \"0\" turns the desktop shortcut off (at first \"0\")"},
      {"--backup",
       "Switch text: anything but \"0\" empties the backup folder on a full check (at first "
       "\"0\")"},
  };
  // The table gives each field its option, and the option writes into the string half of the map
  // entry. A std::map does not move its entries when others are inserted, so the references CLI11
  // holds stay valid as the loop goes on; a growing vector would break them.
  for (const auto& [name, help] : options) {
    auto& field = fields[name];
    field.second = set->add_option(name, field.first, help);
  }
  AddForce(set);
  set->callback([] {
    // Asks the option, not the string, whether a field was given: without the option the string is
    // empty too, and --shortcut "" has to mean "no shortcut" while leaving it out means "keep the
    // stored one". The names passed below must match the options table exactly, since at() throws
    // std::out_of_range for an unknown one, and main does not catch that.
    auto given = [](const char* name) {
      const auto& [value, option] = fields.at(name);
      return option->count() > 0 ? std::optional<std::string>(value) : std::nullopt;
    };
    skinwright::SettingsOptions chosen;
    chosen.baseUrl = given("--base-url");
    chosen.gamePath = given("--game-path");
    chosen.reserved = given("--reserved");
    chosen.shortcutName = given("--shortcut");
    chosen.noShortcut = given("--no-shortcut");
    chosen.backup = given("--backup");
    skinwright::SetSettings(exe, chosen, force);
  });

  auto* show = settings->add_subcommand("show", "Print the settings fields of EXE");
  show->add_option("EXE", exe, "Launcher executable")->required();
  show->callback([] { std::cout << skinwright::ShowSettings(exe); });
}

void AddStringsCommands(CLI::App& app) {
  auto* strings = app.add_subcommand("strings", "Replace or show the string table");
  strings->require_subcommand(1);

  // Both subcommands bind the same exe. They cannot disturb each other, as a command line selects
  // one of them.
  static std::string exe, file;
  auto* set = strings->add_subcommand("set", "Replace EXE's string table with FILE's entries");
  set->add_option("EXE", exe, "Launcher executable")->required();
  set->add_option("FILE", file, "String table text: lines of ID \"text\"")->required();
  AddForce(set);
  set->callback([] { PrintWarnings(skinwright::SetStrings(exe, file, force)); });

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

  // Adds the three positionals that put, get and remove have in common. CLI11 fills positionals in
  // the order they were added, so this has to come before FILE or OUT: "resource put launcher
  // rcdata logo a.bin" gives exe, type, key and file in that order.
  auto addKey = [](CLI::App* command) {
    command->add_option("EXE", exe, "Launcher executable")->required();
    command->add_option("TYPE", type, "rcdata, string or a type number")->required();
    command->add_option("KEY", key, "An id from 0 to 65535, or a name")->required();
  };
  auto* put = resource->add_subcommand("put", "Store FILE's bytes as the resource TYPE KEY");
  addKey(put);
  put->add_option("FILE", file, "File to embed")->required();
  AddForce(put);
  put->callback([] { skinwright::PutResource(exe, type, key, file, force); });

  auto* get = resource->add_subcommand("get", "Write the resource TYPE KEY to OUT");
  addKey(get);
  // The same variable as FILE of put, but here it names the file to write, while the executable is
  // just read. That is why get has no --force.
  get->add_option("OUT", file, "File to write")->required();
  get->callback([] { skinwright::GetResource(exe, type, key, file); });

  auto* remove = resource->add_subcommand("remove", "Remove the resource TYPE KEY");
  addKey(remove);
  AddForce(remove);
  remove->callback([] { skinwright::RemoveResource(exe, type, key, force); });
}

// Registers four top-level commands: pack, strip, font and form. They share one set of variables,
// whose roles change with the command: file is a pack or an executable for "pack list" but a font
// for "font set", and items holds pictures or frames.
void AddSkinCommands(CLI::App& app) {
  static std::string exe, file, out, id, name, face;
  static std::vector<std::string> items;

  auto* pack = app.add_subcommand("pack", "Build, embed, list or extract the image pack");
  pack->require_subcommand(1);
  auto* build = pack->add_subcommand("build", "Write a pack file of the given pictures");
  build->add_option("OUT", out, "Pack file to write")->required();
  // A vector option takes all the remaining arguments, so the list has to be the last positional.
  // With "pack build out.pack 1=a.png 2=b.png", out gets the first argument and items the other
  // two.
  build->add_option("IMAGES", items, "ID=FILE.png, each of the size its place needs")->required();
  build->callback([] { skinwright::BuildPackFile(out, items); });
  auto* set = pack->add_subcommand(
      "set", "Put the given pictures into EXE's pack (raw data 1), keeping its other pictures");
  set->add_option("EXE", exe, "Launcher executable")->required();
  set->add_option("IMAGES", items, "ID=FILE.png, each of the size its place needs (pack list)")
      ->required();
  AddForce(set);
  set->callback([] { PrintWarnings(skinwright::SetPack(exe, items, force)); });
  auto* list = pack->add_subcommand(
      "list", "List a pack's pictures: id, offset, bytes, pixels, the size needed, what it is");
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
  // The help text takes the frame count and size from the form's own layout, so it follows a
  // change there without an edit here.
  const skin::FormControl& start = *skin::FindControl("StartBtn");
  // Sets the same variable as AddForce but with a different meaning, namely skipping the check of
  // the frames' size and count. It is declared by hand because the shared help text speaks of
  // executables, and strip writes a PNG.
  strip->add_flag("--force", force,
                  "Make the strip whatever the frames' size and count (the start button needs " +
                      std::to_string(start.framesCount) + " frames of " +
                      skin::Extent(static_cast<std::uint32_t>(start.width),
                                   static_cast<std::uint32_t>(start.height)) +
                      ")");
  strip->callback([] { skinwright::MakeStrip(out, items, force); });

  auto* font = app.add_subcommand("font", "Replace the labels' font");
  font->require_subcommand(1);
  auto* fontSet = font->add_subcommand("set", "Embed FONT and make every language use it");
  fontSet->add_option("EXE", exe, "Launcher executable")->required();
  fontSet->add_option("FONT", file, "TrueType or OpenType font file")->required();
  fontSet->add_option("--face", face, "The font's family name (an error lists the file's)")
      ->required();
  fontSet->add_option("--name", name, "Resource name (default: the font file's name)");
  AddForce(fontSet);
  // Without --name the resource is named after the font file, less its folder and last extension:
  // "fonts/label.ttf" gives "label" and "a.b.ttf" gives "a.b". An empty --name has the same
  // effect. The default is worked out here and not at registration, because file has no value
  // before parsing.
  fontSet->callback([] {
    skinwright::SetFont(
        exe, file, name.empty() ? std::filesystem::path(file).stem().string() : name, face, force);
  });

  auto* form = app.add_subcommand("form", "Replace or list the pictures of the window's form");
  form->require_subcommand(1);
  auto* formSet = form->add_subcommand("set", "Embed pictures of the form's buttons and bars");
  formSet->add_option("EXE", exe, "Launcher executable")->required();
  // Uses NAME=FILE pairs where pack uses ID=FILE; the pairs are passed on unsplit, so a malformed
  // one is not caught by the parser.
  formSet->add_option("PICTURES", items, "NAME=FILE.png, NAME as form list prints it")->required();
  AddForce(formSet);
  formSet->callback([] { PrintWarnings(skinwright::SetFormPictures(exe, items, force)); });
  auto* formList = form->add_subcommand(
      "list", "List the form's pictures: name, pixels, the size needed, what it is");
  formList->add_option("EXE", exe, "Launcher executable")->required();
  formList->callback([] { std::cout << skinwright::ListFormPictures(exe); });
}

void AddLanguageCommands(CLI::App& app) {
  static std::string exe, state;
  auto* languages = app.add_subcommand(
      "languages", "Show or hide the two language buttons, with which players switch language");
  languages->require_subcommand(1);
  auto* set = languages->add_subcommand("set", "on: show both language buttons (pictures " +
                                                   skin::LanguageButtonIds() +
                                                   " of the image pack); off: hide them");
  set->add_option("EXE", exe, "Launcher executable")->required();
  // The check makes any other word, including "ON", a usage error before the callback runs. The
  // comparison with "on" below can therefore take everything else as "off"; a third state would
  // need both places changed.
  set->add_option("STATE", state, "on or off")->required()->check(CLI::IsMember({"on", "off"}));
  AddForce(set);
  set->callback([] { PrintWarnings(skinwright::SetLanguageButtons(exe, state == "on", force)); });
  auto* show = languages->add_subcommand("show", "Print whether the language buttons are shown");
  show->add_option("EXE", exe, "Launcher executable")->required();
  show->callback([] { std::cout << skinwright::ShowLanguageButtons(exe); });
}

// Registers two top-level commands, brand and icon, that share exe. The product name is an option
// and not a positional, so "brand set launcher" without --name is refused by the parser.
void AddBrandCommands(CLI::App& app) {
  static std::string exe, name, file;
  auto* brand = app.add_subcommand("brand", "Set or show the product name the launcher shows");
  brand->require_subcommand(1);
  auto* set = brand->add_subcommand(
      "set", "Name the product: the window's title, the desktop entry, the terminal's prefix");
  set->add_option("EXE", exe, "Launcher executable")->required();
  set->add_option("--name", name, "Product name, up to 64 characters")->required();
  AddForce(set);
  // SetProductName is called without PrintWarnings, unlike SetIcon below; if it ever returns
  // Warnings, wrap the call or they are dropped.
  set->callback([] { skinwright::SetProductName(exe, name, force); });
  auto* show = brand->add_subcommand("show", "Print the product name, the name shown and the icon");
  show->add_option("EXE", exe, "Launcher executable")->required();
  show->callback([] { std::cout << skinwright::ShowBrand(exe); });

  auto* icon = app.add_subcommand("icon", "Set the icon of the shortcut and the window");
  icon->require_subcommand(1);
  auto* iconSet = icon->add_subcommand("set", "Embed PNG as the launcher's icon");
  iconSet->add_option("EXE", exe, "Launcher executable")->required();
  iconSet->add_option("PNG", file, "A square PNG, best 256x256")->required();
  AddForce(iconSet);
  iconSet->callback([] { PrintWarnings(skinwright::SetIcon(exe, file, force)); });
}

void AddTrustCommands(CLI::App& app) {
  static std::string exe, key;
  auto* trust =
      app.add_subcommand("trust", "The public keys that may sign the launcher's update list");
  trust->require_subcommand(1);
  // A plain local is enough here, unlike exe and key: CLI11 copies help texts but refers to the
  // bound variables.
  const std::string keyHelp =
      "64 hexadecimal digits, or a PEM file with an Ed25519 public or private key (only the "
      "public half is stored)";
  auto* add = trust->add_subcommand(
      "add", "Trust KEY: the launcher then applies only update lists that a trusted key signed");
  add->add_option("EXE", exe, "Launcher executable")->required();
  add->add_option("KEY", key, keyHelp)->required();
  AddForce(add);
  // The key is saved before its result is printed. A failure throws first, so stdout stays empty
  // and the message goes to stderr through main.
  add->callback([] { std::cout << skinwright::AddTrustedKey(exe, key, force); });
  auto* list = trust->add_subcommand("list", "Print the trusted keys, one per line");
  list->add_option("EXE", exe, "Launcher executable")->required();
  list->callback([] { std::cout << skinwright::ListTrustedKeys(exe); });
  auto* remove = trust->add_subcommand(
      "remove", "Trust KEY no more (without keys the launcher does not check signatures)");
  remove->add_option("EXE", exe, "Launcher executable")->required();
  remove->add_option("KEY", key, keyHelp)->required();
  AddForce(remove);
  remove->callback([] { PrintWarnings(skinwright::RemoveTrustedKey(exe, key, force)); });
}

}  // namespace

// Builds the whole command tree, then lets the parser choose and run one command. The exit code is
// 0 for success, also with warnings or for --help, 1 for a failed command and 2 for wrong usage.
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
  AddLanguageCommands(app);
  AddBrandCommands(app);
  AddTrustCommands(app);
  try {
    // Parsing also runs the chosen command's callback, so the handlers below receive errors from
    // the command's work as well as from the command line.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 reports --help as a ParseError too, with code 0; exit() prints the help or the error
    // and returns the code. The library's various nonzero codes are folded into the single usage
    // code.
    const int code = app.exit(error);
    return code == 0 ? 0 : kUsageError;
  } catch (const skinwright::UsageError& error) {
    std::cerr << "skinwright: " << error.what() << "\n";
    return kUsageError;
  } catch (const skinwright::ToolError& error) {
    std::cerr << "skinwright: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
