// The command runner: hidden commands, their output, and the attribute commands.
#include <gtest/gtest.h>

#include <iterator>

#include "folder/editors/hiMultiElementEx_4ED7E2C.h"
#include "platform/system/command_runner.h"
#include "platform/wide_text.h"
#include "support/support.h"

using qn::CommandRunner;
using qn::Value;

namespace {
struct Output {
  std::string text;
  int count = 0;
  void attach(CommandRunner& r) {
    r.onOutput.link([this](const Value& v) {
      text = v.toText();
      ++count;
    });
  }
};
}  // namespace

TEST(CommandRunner, CapturesStandardOutputOfBothPipesWithoutHanging) {
  // 512 KB on each pipe: far beyond a pipe's buffer, so reading one pipe after
  // the other would wait forever.
  CommandRunner runner;
  Output out;
  out.attach(runner);
  runner.run(Value("\"" + qt::testTool("qn_chatter.exe") + "\" 512"));
  EXPECT_EQ(out.count, 1);
  EXPECT_EQ(out.text.size(), 512u * 1024u + 3u);
  EXPECT_EQ(out.text.substr(out.text.size() - 3), "END");
}

TEST(CommandRunner, ACommandThatCannotStartReportsNothing) {
  CommandRunner runner;
  Output out;
  out.attach(runner);
  runner.run(Value("no-such-program-anywhere.exe"));
  runner.run(Value());
  EXPECT_EQ(out.count, 0);
}

TEST(CommandRunner, AnEmptyCommandLineStartsNothing) {
  // The runner is given a program file, which Windows would start even with an
  // empty command line; the marker shows whether it ran.
  qt::TempDir dir;
  const std::string previous = qt::currentFolder();
  ASSERT_TRUE(qt::setCurrentFolder(dir.path()));
  const std::string planted = dir.file("planted.txt");
  CommandRunner runner(qn::CommandRunnerSettings{qt::testTool("qn_marker.exe")});
  Output out;
  out.attach(runner);
  const Value empty[] = {Value(), Value(""), Value(" "), Value("   \t  ")};
  for (const Value& line : empty) runner.run(line);
  const bool startedByEmpty = qt::fileExists(planted);
  // The same runner with a command line does start the program.
  runner.run(Value("qn_marker"));
  qt::setCurrentFolder(previous);
  EXPECT_FALSE(startedByEmpty);
  EXPECT_EQ(out.count, 1);
  EXPECT_TRUE(qt::fileExists(planted));
}

// Names attrib must take as they stand: blanks, the characters a command
// interpreter or attrib's own parsing could take for something else, and
// letters of any script. The folder itself gets the mark and loses it, and no
// other folder appears.
TEST(CommandRunner, AttribCommandsSetAndClearTheSystemAttributeOfAnyName) {
  qt::TempDir dir;
  const char* names[] = {"plain",  "with blanks", "Папка с фото", " leading blank",
                         "a,b",    "a;b",         "a=b",          "100%",
                         "%PATH%", "a^b",         "a&b",          "it's",
                         "все ,;=%^&' вместе", "写真 📷"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string folder = dir.sub(name);
    CommandRunner runner(qn::attribRunner());
    runner.run(Value(qn::systemAttributeCommand("+s", folder)));
    EXPECT_TRUE(qt::attributes(folder) & FILE_ATTRIBUTE_SYSTEM);
    runner.run(Value(qn::systemAttributeCommand("-s", folder)));
    EXPECT_FALSE(qt::attributes(folder) & FILE_ATTRIBUTE_SYSTEM);
  }
  size_t count = 0;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(qn::wide(dir.path() + "\\*").c_str(), &fd);
  for (BOOL more = h != INVALID_HANDLE_VALUE; more; more = FindNextFileW(h, &fd))
    count += fd.cFileName[0] != L'.';
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
  EXPECT_EQ(count, std::size(names));
}

// A hidden folder: Windows' attrib changes none of its marks unless the
// command names the hidden mark too, and Wine's keeps only the last mark, so
// the command is "Attrib +h +s" (and "+h -s"): the folder stays hidden and
// gets (and loses) the system mark. A folder that is not hidden is not made so.
TEST(CommandRunner, AHiddenFoldersCommandNamesItsHiddenMarkBeforeTheSystemMark) {
  qt::TempDir dir;
  const std::string hidden = dir.sub("скрытая папка"), shown = dir.sub("видимая папка");
  ASSERT_TRUE(SetFileAttributesW(qn::wide(hidden).c_str(), FILE_ATTRIBUTE_HIDDEN));
  CommandRunner runner(qn::attribRunner());
  struct Step {
    std::string folder;
    const char* sign;
    std::string command;
    DWORD marks;  // hidden and system, afterwards
  };
  const Step steps[] = {
      {hidden, "+s", "Attrib +h +s \"" + hidden + "\"", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {hidden, "-s", "Attrib +h -s \"" + hidden + "\"", FILE_ATTRIBUTE_HIDDEN},
      {shown, "+s", "Attrib +s \"" + shown + "\"", FILE_ATTRIBUTE_SYSTEM},
      {shown, "-s", "Attrib -s \"" + shown + "\"", 0},
  };
  for (const Step& s : steps) {
    const std::string command = qn::systemAttributeCommand(s.sign, s.folder);
    EXPECT_EQ(command, s.command);
    EXPECT_TRUE(runner.run(Value(command)).succeeded()) << command;
    EXPECT_EQ(qt::attributes(s.folder) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), s.marks)
        << command;
  }
}

TEST(CommandRunner, APlantedAttribInTheCurrentFolderIsNotRun) {
  qt::TempDir dir;
  std::string planted = dir.sub("planted");
  ASSERT_TRUE(CopyFileW(qn::wide(qt::testTool("qn_marker.exe")).c_str(),
                        qn::wide(planted + "\\attrib.exe").c_str(), FALSE));
  const std::string previous = qt::currentFolder();
  ASSERT_TRUE(qt::setCurrentFolder(planted));
  std::string target = dir.sub("target");
  CommandRunner runner(qn::attribRunner());
  runner.run(Value(qn::systemAttributeCommand("+s", target)));
  qt::setCurrentFolder(previous);
  EXPECT_FALSE(qt::fileExists(planted + "\\planted.txt"));
  EXPECT_TRUE(qt::attributes(target) & FILE_ATTRIBUTE_SYSTEM);
}
