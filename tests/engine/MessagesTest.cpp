#include "engine/formats/Messages.h"

#include <gtest/gtest.h>

#include "engine/formats/Text.h"
#include "engine/run/RunStateText.h"
#include "platform/ExecutableResources.h"

namespace engine {
namespace {

// The texts are the launcher's own; this is the table the build embeds in this test program.
TEST(Messages, TheEmbeddedTableHoldsBothLanguages) {
  const StringTable table;  // the running executable's
  MessageList list;
  LoadMessages(list, table, kEnglishBase);
  ASSERT_EQ(list.Count(), 17);
  EXPECT_EQ(list[1], u"Checking files, please wait...");
  EXPECT_EQ(list[2], u"Checking ");
  EXPECT_EQ(list[3], u"Could not update files");
  EXPECT_EQ(list[4], u"Downloading ");
  EXPECT_EQ(list[5], u"Extracting ");
  EXPECT_EQ(list[6], u"You may start the game");
  EXPECT_EQ(list[7], u"All files are up to date");
  EXPECT_EQ(list[8], u"Downloading updates list");
  EXPECT_EQ(list[9], u"Update Failed");
  EXPECT_EQ(list[10], u"Loading...");
  EXPECT_EQ(list[11], u"The update list is not signed by a trusted key: nothing was changed");
  EXPECT_EQ(list[15], u"The update list does not give every file's size: nothing was changed");
  EXPECT_EQ(list[16], u"The server's update list has no valid timestamp: nothing was changed");
  EXPECT_EQ(list[12], u"The server's update list expired on {date}: nothing was changed");

  LoadMessages(list, table, kPortugueseBase);
  ASSERT_EQ(list.Count(), 17);
  EXPECT_EQ(list[1], u"Verificando os arquivos...");
  EXPECT_EQ(list[2], u"Verificando ");
  EXPECT_EQ(list[3], u"Não foi possível atualizar os arquivos");
  EXPECT_EQ(list[4], u"Baixando ");
  EXPECT_EQ(list[5], u"Extraindo ");
  EXPECT_EQ(list[6], u"Você já pode iniciar o jogo!");
  EXPECT_EQ(list[7], u"Todos os arquivos estão atualizados");
  EXPECT_EQ(list[8], u"Baixando a lista de atualizações...");
  EXPECT_EQ(list[9], u"A atualização falhou");
  EXPECT_EQ(list[10], u"Carregando...");
  EXPECT_EQ(list[11],
            u"A lista de atualizações não foi assinada por uma chave confiável: nada foi alterado");

  // Entry 0 of both blocks names the embedded font, which the table's executable carries.
  for (int base : {kEnglishBase, kPortugueseBase}) {
    LoadMessages(list, table, base);
    EXPECT_EQ(FaceName(list), u"Quattrocento");
    const std::string resource = Utf16ToUtf8(FontResourceName(list));
    EXPECT_TRUE(platform::ExecutableResources().Find(platform::ResourceType::RcData, resource));
  }

  LoadMessages(list, table, 200);
  EXPECT_EQ(list.Count(), 0);
}

TEST(Messages, ABlockEndsAtItsFirstEmptyId) {
  platform::ResourceBundle bundle;
  for (std::uint16_t id : {0, 1, 2, 4, 5}) {
    bundle.Put(platform::ResourceKey::Id(platform::ResourceType::String, id), {'x'});
  }
  MessageList list;
  LoadMessages(list, StringTable(bundle), 0);
  EXPECT_EQ(list.Count(), 3);
  const auto generation = list.Generation();
  LoadMessages(list, StringTable(bundle), 1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_GT(list.Generation(), generation);
}

// An operator's table from before the refusals existed has ten messages: the refusals still
// reach the player, in English, and the list's own texts still win where they exist.
TEST(Messages, ALaterMessageMissingFromTheTableFallsBackToEnglish) {
  MessageList list;
  std::vector<std::u16string> texts(11, u"x");
  list.Assign(texts);
  EXPECT_EQ(MessageText(list, kMsgListNotSigned),
            u"The update list is not signed by a trusted key: nothing was changed");
  EXPECT_EQ(MessageText(list, kMsgCouldNotUpdate), u"x");
  texts.resize(15, u"traduzido");
  list.Assign(texts);
  EXPECT_EQ(MessageText(list, kMsgListWithoutSha256), u"traduzido");
  EXPECT_THROW(MessageText(list, kMsgListTimestampNotANumber + 1), ListIndexError);
}

TEST(Messages, IndexOutsideTheListRaisesTheIndexError) {
  MessageList list;
  list.Assign({u"a", u"b"});
  EXPECT_EQ(list[1], u"b");
  for (int index : {2, -1, 11}) {
    try {
      (void)list[index];
      FAIL() << index;
    } catch (const ListIndexError& error) {
      EXPECT_EQ(std::string(error.what()),
                "List index out of bounds (" + std::to_string(index) + ")");
    }
  }
}

TEST(Messages, FaceNameIsTheTextAfterTheFirstBar) {
  const struct {
    std::u16string spec;
    std::u16string face;
    std::u16string resource;
  } cases[] = {
      {u"TrajanPro|Trajan Pro", u"Trajan Pro", u"TrajanPro"},
      {u"A|B|C", u"B|C", u"A"},
      {u"NoBar", u"NoBar", u""},
      {u"|Face", u"Face", u""},
  };
  for (const auto& c : cases) {
    MessageList list;
    list.Assign({c.spec});
    EXPECT_EQ(FaceName(list), c.face);
    EXPECT_EQ(FontResourceName(list), c.resource);
  }
}

// The status line as every front end shows it: the message the state names, in the list's
// language, the file's path after "Downloading " with the single space that ends the entry.
TEST(Messages, StatusTextFollowsTheTagRule) {
  const StringTable table;
  const struct {
    int base;
    std::int32_t message;
    std::u16string argument;
    std::u16string text;
  } cases[] = {
      {kEnglishBase, -4, u"patch\\a.dat", u"Downloading patch\\a.dat"},
      {kPortugueseBase, -4, u"patch\\a.dat", u"Baixando patch\\a.dat"},
      {kEnglishBase, 6, u"ignored", u"You may start the game"},
      {kPortugueseBase, 1, u"", u"Verificando os arquivos..."},
      {kEnglishBase, 8, u"", u"Downloading updates list"},
      {kEnglishBase, 0, u"x", u""},  // a line the run cleared
      {kEnglishBase, 17, u"", u""},  // outside the list: the run raised the error already
      {kEnglishBase, INT32_MIN, u"", u""},
  };
  for (const auto& c : cases) {
    MessageList list;
    LoadMessages(list, table, c.base);
    EXPECT_EQ(StatusText(list, c.message, c.argument), c.text) << c.message;
  }
}

}  // namespace
}  // namespace engine
