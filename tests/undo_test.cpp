// The undo chain on real folders: the real attribute command, the real
// Recycle Bin (Wine's trash), the shell told about the folder.
#include <gtest/gtest.h>

#include <shlobj.h>

#include "platform/wide_text.h"
#include "folder/undo_chain.h"
#include "platform/system/dialogs.h"
#include "platform/system/file_remover.h"
#include "support/recycle_bin.h"
#include "support/shell_watch.h"
#include "support/support.h"

using qn::Value;

namespace {
const char kCustomised[] =
    "[.ShellClassInfo]\r\nIconFile=C:\\icons\\a.ico\r\nIconIndex=0\r\nInfoTip=Привет\r\n"
    "[About]\r\nMade by=someone\r\n";

// A folder as Apply leaves it: Desktop.ini hidden, the folder a system folder.
void customise(const std::string& folder, const std::string& bytes) {
  std::string ini = folder + "\\Desktop.ini";
  qt::writeIni(ini, bytes);
  SetFileAttributesW(qn::wide(ini).c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW(qn::wide(folder).c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);
}

bool isSystem(const std::string& path) {
  DWORD a = qt::attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_SYSTEM);
}

struct Undo {
  std::string folder;
  qn::UndoChain chain{nullptr, [this] { return Value(folder); }};
};

// Undo on the folder; the text of the message it shows, "<none>" without one.
std::string undoSays(const std::string& folder) {
  std::string text = "<none>";
  qt::Robot robot;
  robot.then(qt::recordAndPress(nullptr, &text, IDOK));
  Undo undo;
  undo.folder = folder;
  undo.chain.run();
  return text;
}
}  // namespace

TEST(Undo, CustomisedFolderLosesItsMarkAndItsFileGoesToTheRecycleBin) {
  qt::TempDir dir;
  for (const char* name : {"plain", "Моя папка с пробелами"}) {
    SCOPED_TRACE(name);
    std::string folder = dir.sub(name);
    std::string ini = folder + "\\Desktop.ini";
    customise(folder, kCustomised);
    ASSERT_TRUE(isSystem(folder));

    qt::ShellWatch watch(folder);
    ASSERT_TRUE(watch.registered());
    Undo undo;
    undo.folder = folder;
    undo.chain.run();

    EXPECT_FALSE(isSystem(folder));
    EXPECT_FALSE(qt::fileExists(ini));
    std::vector<qt::TrashEntry> trashed = qt::trashEntriesOf(ini);
    ASSERT_EQ(trashed.size(), 1u);
    EXPECT_EQ(qt::readFile(trashed[0].file), qt::inSystemCodePage(kCustomised));
    // It can be put back, byte for byte.
    ASSERT_TRUE(qt::restoreFromTrash(trashed[0], ini));
    EXPECT_EQ(qt::readFile(ini), qt::inSystemCodePage(kCustomised));
    EXPECT_TRUE(qt::trashEntriesOf(ini).empty());

    // The shell heard of the folder, so an open window redraws it.
    std::vector<long> ev = watch.events();
    EXPECT_NE(std::find(ev.begin(), ev.end(), long(SHCNE_UPDATEDIR)), ev.end());
  }
}

TEST(Undo, TwiceAndOnANeverCustomisedFolderTheCommandStillRuns) {
  qt::TempDir dir;
  std::string folder = dir.sub("twice");
  std::string ini = folder + "\\Desktop.ini";
  customise(folder, kCustomised);
  Undo undo;
  undo.folder = folder;
  undo.chain.run();
  ASSERT_EQ(qt::trashEntriesOf(ini).size(), 1u);

  // The second run finds no file; the attribute command runs all the same
  // (shown by a system mark that someone set again meanwhile).
  SetFileAttributesW(qn::wide(folder).c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);
  undo.chain.run();
  EXPECT_FALSE(isSystem(folder));
  EXPECT_EQ(qt::trashEntriesOf(ini).size(), 1u);
  qt::dropAllFromTrash(ini);

  // A folder that never had a Desktop.ini: only its mark goes.
  std::string plain = dir.sub("never customised");
  SetFileAttributesW(qn::wide(plain).c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);
  undo.folder = plain;
  undo.chain.run();
  EXPECT_FALSE(isSystem(plain));
  EXPECT_TRUE(qt::trashEntriesOf(plain + "\\Desktop.ini").empty());
}

TEST(Undo, WithoutAChosenFolderNothingAnywhereChanges) {
  // Formed from an empty folder path, the texts would name "\Desktop.ini" on
  // the current drive and run the command on "": prepare exactly that victim.
  const std::string cwd = qt::currentFolder();
  qt::TempDir dir;
  ASSERT_TRUE(qt::setCurrentFolder(dir.path()));
  std::string root = dir.path().substr(0, 3);  // "C:\"
  std::string victim = root + "Desktop.ini";
  bool existed = qt::fileExists(victim);
  if (!existed) qt::writeFile(victim, "[x]\r\nk=v\r\n");
  std::string bytes = qt::readFile(victim);

  qt::ShellWatch watch(root);
  std::string said[2];
  {
    qt::Robot robot;
    robot.then(qt::recordAndPress(nullptr, &said[0], IDOK));
    robot.then(qt::recordAndPress(nullptr, &said[1], IDOK));
    qn::UndoChain unlinked(nullptr, qn::Var());
    unlinked.run();
    Undo empty;  // the panel's FolderPath before any choice
    empty.chain.run();
    EXPECT_TRUE(robot.done());
  }
  // Not silence: the button was pressed, and the user learns why nothing came of it.
  for (const std::string& text : said)
    EXPECT_EQ(text, "Папка не выбрана: сначала выберите её кнопкой «ПАПКА >>».\nНичего не изменено.");
  EXPECT_EQ(qt::readFile(victim), bytes);
  EXPECT_TRUE(qt::trashEntriesOf(victim).empty());
  EXPECT_TRUE(watch.events().empty());

  qt::dropAllFromTrash(victim);
  if (!existed) DeleteFileA(victim.c_str());
  qt::setCurrentFolder(cwd);
}

TEST(Undo, AFolderEndingInABlankIsRefusedAndItsNamesakeKeepsItsFile) {
  qt::TempDir dir;
  const std::string namesake = dir.sub("Фото");
  customise(namesake, kCustomised);
  const std::string trailing = namesake + " ";
  ASSERT_TRUE(CreateDirectoryW(qn::wide("\\\\?\\" + trailing).c_str(), nullptr));
  const std::string text = undoSays(trailing);
  EXPECT_EQ(text.rfind("В пути к этой папке имя «Фото » кончается пробелом или точкой.", 0), 0u)
      << text;
  EXPECT_TRUE(isSystem(namesake));
  EXPECT_EQ(qt::readFile(namesake + "\\Desktop.ini"), qt::inSystemCodePage(kCustomised));
  EXPECT_TRUE(qt::trashEntriesOf(namesake + "\\Desktop.ini").empty());
  RemoveDirectoryW(qn::wide("\\\\?\\" + trailing).c_str());
}

// The folder was renamed after it was chosen: Undo says the folder is gone and
// changes nothing, neither the folder under its new name nor anything else.
TEST(Undo, AFolderGoneSinceItWasChosenIsSaidAndNothingChanges) {
  qt::TempDir dir;
  const std::string folder = dir.sub("до переименования");
  customise(folder, kCustomised);
  const std::string renamed = dir.path() + "\\после переименования";
  ASSERT_TRUE(MoveFileW(qn::wide(folder).c_str(), qn::wide(renamed).c_str()));
  const DWORD parentBefore = qt::attributes(dir.path());
  const std::string text = undoSays(folder);
  EXPECT_EQ(text.rfind("Выбранной папки больше нет", 0), 0u) << text;
  EXPECT_NE(text.find("\nПричина: "), std::string::npos) << text;
  EXPECT_NE(text.find("Ничего не изменено."), std::string::npos) << text;
  EXPECT_TRUE(isSystem(renamed));
  EXPECT_EQ(qt::readFile(renamed + "\\Desktop.ini"), qt::inSystemCodePage(kCustomised));
  EXPECT_TRUE(qt::trashEntriesOf(renamed + "\\Desktop.ini").empty());
  EXPECT_TRUE(qt::trashEntriesOf(folder + "\\Desktop.ini").empty());
  EXPECT_EQ(qt::attributes(dir.path()), parentBefore);
}

// The shell's own codes are no system codes: as system codes 0x78 and 0x7C
// would read "not supported" and "bad name syntax".
TEST(Undo, TheShellsOwnCodesHaveWordsOfTheirOwnAndOtherCodesAreTheSystems) {
  struct Case {
    unsigned long code;
    const char* words;
  };
  const Case own[] = {
      {0x78, "нет доступа к файлу"},
      {0x7C, "путь к файлу неверен"},
      {0x86, "файл лежит на компакт-диске, только для чтения"},
      {0x402, "неизвестная ошибка при обращении к файлу"},
      {0x73, "ошибка оболочки Windows"},
  };
  for (const Case& c : own) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(qn::fileOperationReason(c.code), c.words);
    EXPECT_NE(qn::fileOperationReason(c.code), qn::systemReason(c.code));
  }
  for (const unsigned long code : {5ul, 32ul, 0x89ul})
    EXPECT_EQ(qn::fileOperationReason(code), qn::systemReason(code)) << code;
}
