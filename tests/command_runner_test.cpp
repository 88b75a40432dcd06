// The command runner: hidden commands, their output, and the attribute commands.
#include <gtest/gtest.h>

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

TEST(CommandRunner, AttribCommandsSetAndClearTheSystemAttribute) {
  qt::TempDir dir;
  const char* names[] = {"plain", "with blanks", "Папка с фото"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string folder = dir.sub(name);
    CommandRunner runner(qn::attribRunner());
    runner.run(Value(qn::systemAttributeCommand("+s", folder)));
    EXPECT_TRUE(qt::attributes(folder) & FILE_ATTRIBUTE_SYSTEM);
    runner.run(Value(qn::systemAttributeCommand("-s", folder)));
    EXPECT_FALSE(qt::attributes(folder) & FILE_ATTRIBUTE_SYSTEM);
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
