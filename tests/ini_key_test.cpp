// The ini-key component against real files.
#include <gtest/gtest.h>

#include <string>

#include "platform/system/ini_key.h"
#include "platform/wide_text.h"
#include "support/support.h"

using qn::IniKey;
using qn::IniKeySettings;
using qn::Value;

namespace {
IniKeySettings textKey(const char* section, const char* key) {
  return IniKeySettings{"", section, key, IniKeySettings::Mode::Text};
}
IniKeySettings intKey(const char* section, const char* key) {
  return IniKeySettings{"", section, key, IniKeySettings::Mode::Integer};
}
struct Reader {
  Value last;
  bool raised = false;
  void attach(IniKey& k) {
    k.onRead.link([this](const Value& v) {
      last = v;
      raised = true;
    });
  }
};
}  // namespace

TEST(IniKey, WritesAndReadsTextAndIntegerKeys) {
  qt::TempDir dir;
  std::string ini = dir.file("Desktop.ini");
  IniKey tip(textKey(".ShellClassInfo", "InfoTip"));
  tip.fileName = [&] { return Value(ini); };
  tip.write(Value("Привет, мир"));
  IniKey colour(intKey("{BE098140-A513-11D0-A3A4-00C04FD706EC}", "IconArea_Text"));
  colour.fileName = [&] { return Value(ini); };
  colour.write(Value("16711680 and more"));  // integer mode keeps the digits

  EXPECT_EQ(qt::iniValue(ini, ".ShellClassInfo", "InfoTip"), "Привет, мир");
  EXPECT_EQ(qt::iniValue(ini, "{BE098140-A513-11D0-A3A4-00C04FD706EC}", "IconArea_Text"),
            "16711680");

  Reader r;
  r.attach(tip);
  tip.read();
  EXPECT_EQ(r.last, Value("Привет, мир"));
  Reader c;
  c.attach(colour);
  colour.read();
  EXPECT_EQ(c.last, Value(16711680));
}

TEST(IniKey, MissingFileSectionOrKeyReadsAsDefault) {
  qt::TempDir dir;
  std::string ini = dir.file("Desktop.ini");
  qt::writeFile(ini, "[Other]\r\nIconFile=x\r\n");
  const char* files[] = {"missing.ini", "Desktop.ini"};
  for (const char* f : files) {
    std::string path = dir.file(f);
    IniKey t(textKey(".ShellClassInfo", "IconFile"));
    IniKey i(intKey(".ShellClassInfo", "IconFile"));
    t.fileName = i.fileName = [&] { return Value(path); };
    Reader rt, ri;
    rt.attach(t);
    ri.attach(i);
    t.read();
    i.read();
    EXPECT_TRUE(rt.raised);
    EXPECT_EQ(rt.last, Value(""));
    EXPECT_EQ(ri.last, Value(0));
  }
  EXPECT_FALSE(qt::fileExists(dir.file("missing.ini")));
}

TEST(IniKey, WriteValueInputOrCallValue) {
  qt::TempDir dir;
  std::string ini = dir.file("a.ini");
  IniKey linked(textKey("S", "Linked"));
  linked.fileName = [&] { return Value(ini); };
  linked.value = [] { return Value(12); };
  linked.write(Value("ignored"));
  IniKey fromCall(textKey("S", "Call"));
  fromCall.fileName = [&] { return Value(ini); };
  fromCall.write(Value("called"));
  IniKey empty(textKey("S", "Empty"));
  empty.fileName = [&] { return Value(ini); };
  empty.write();
  IniKey intNone(intKey("S", "IntNone"));
  intNone.fileName = [&] { return Value(ini); };
  intNone.write();
  EXPECT_EQ(qt::sectionLines(ini, "S"),
            (std::vector<std::string>{"Linked=12", "Call=called", "Empty=", "IntNone=0"}));
}

TEST(IniKey, TheCallValueGoesToTheFirstInputWithNeitherLinkNorSetting) {
  // Inputs are read file name, section, value, key: an unlinked, unconfigured
  // file name takes the call's value, and the value after it then finds it used.
  qt::TempDir dir;
  std::string ini = dir.file("call.ini");
  IniKey text(textKey("S", "Text"));
  text.write(Value(ini));
  IniKey number(intKey("S", "Number"));
  number.write(Value(ini));
  IniKey linkedValue(textKey("S", "Linked"));
  linkedValue.value = [] { return Value("from link"); };
  linkedValue.write(Value(ini));
  EXPECT_EQ(qt::sectionLines(ini, "S"),
            (std::vector<std::string>{"Text=", "Number=0", "Linked=from link"}));

  // A linked file name leaves the call's value to the value input.
  IniKey fromCall(textKey("S", "Text"));
  fromCall.fileName = [&] { return Value(ini); };
  fromCall.write(Value("second"));
  Reader r;
  IniKey reader(textKey("S", "Text"));
  r.attach(reader);
  reader.read(Value(ini));
  EXPECT_EQ(r.last, Value("second"));
  Reader gone;
  IniKey remover(textKey("S", "Linked"));
  remover.remove(Value(ini));
  IniKey check(textKey("S", "Linked"));
  gone.attach(check);
  check.read(Value(ini));
  EXPECT_EQ(gone.last, Value(""));
}

TEST(IniKey, DeleteRemovesOnlyThatKey) {
  qt::TempDir dir;
  std::string ini = dir.file("Desktop.ini");
  qt::writeFile(ini,
                "[{BE098140-A513-11D0-A3A4-00C04FD706EC}]\r\niconarea_image=C:\\p.jpg\r\n"
                "IconArea_TextBackground=255\r\nIconArea_Text=0\r\n");
  IniKey del(textKey("{BE098140-A513-11D0-A3A4-00C04FD706EC}", "IconArea_TextBackground"));
  del.fileName = [&] { return Value(ini); };
  del.remove();
  EXPECT_EQ(qt::sectionLines(ini, "{BE098140-A513-11D0-A3A4-00C04FD706EC}"),
            (std::vector<std::string>{"iconarea_image=C:\\p.jpg", "IconArea_Text=0"}));
}

// A value of any length reads whole, from a single-byte file and a UTF-16 one
// alike: around the first buffer's size and far beyond it.
TEST(IniKey, ValuesOfAnyLengthAreReadWhole) {
  qt::TempDir dir;
  std::string ini = dir.file("Desktop.ini");
  IniKey k(textKey(".ShellClassInfo", "InfoTip"));
  k.fileName = [&] { return Value(ini); };
  Reader r;
  r.attach(k);
  for (const bool unicode : {false, true})
    for (const size_t length : {2046u, 2047u, 2048u, 4095u, 5000u, 70000u}) {
      SCOPED_TRACE(std::to_string(length) + (unicode ? " UTF-16" : ""));
      std::string text(length, 'x');
      text.back() = 'L';
      const std::string file = "[.ShellClassInfo]\r\nInfoTip=" + text + "\r\n";
      qt::writeFile(ini, unicode ? qt::utf16Ini(file) : file);
      k.read();
      EXPECT_EQ(r.last.toText(), text);
    }
}

TEST(IniKey, EmptyFileNameTouchesNothing) {
  // With no folder chosen the file name is empty: reads give their defaults and
  // writes and deletes reach no file, not even one in the program's folder.
  wchar_t exe[MAX_PATH];
  std::string folder = qn::utf8(exe, int(GetModuleFileNameW(nullptr, exe, MAX_PATH)));
  folder.resize(folder.rfind('\\'));
  WIN32_FILE_ATTRIBUTE_DATA before{}, after{};
  ASSERT_TRUE(GetFileAttributesExW(qn::wide(folder).c_str(), GetFileExInfoStandard, &before));

  IniKey k(textKey("S", "K"));
  k.fileName = [] { return Value(""); };
  Reader r;
  r.attach(k);
  k.write(Value("v"));
  k.remove();
  k.read();
  EXPECT_EQ(r.last, Value(""));
  IniKey n(intKey("S", "K"));
  n.fileName = [] { return Value(""); };
  Reader ri;
  ri.attach(n);
  n.read();
  EXPECT_EQ(ri.last, Value(0));
  EXPECT_FALSE(qt::fileExists(folder + "\\S"));
  EXPECT_FALSE(qt::fileExists(folder + "\\K"));
  GetFileAttributesExW(qn::wide(folder).c_str(), GetFileExInfoStandard, &after);
  EXPECT_EQ(CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime), 0);
}

TEST(IniKey, PathsWithBlanksCyrillicAndVariablesAreUsedAsChosen) {
  qt::TempDir dir;
  const char* names[] = {"Мои картинки", "with blanks", "%windir%"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string folder = dir.sub(name);
    std::string ini = folder + "\\Desktop.ini";
    IniKey k(textKey(".ShellClassInfo", "InfoTip"));
    k.fileName = [&] { return Value(ini); };
    k.write(Value("%windir% stays literal"));
    EXPECT_EQ(qt::iniValue(ini, ".ShellClassInfo", "InfoTip"), "%windir% stays literal");
  }
}

TEST(IniKey, ConfiguredFileNamesAreExpanded) {
  qn::KnownFolders f = qn::knownFolders();
  EXPECT_EQ(qn::expandFileName("%windir%a.ini", f), f.windows + "a.ini");
  EXPECT_EQ(qn::expandFileName("%sysdir%x\\%tmpdir%y", f), f.system + "x\\" + f.temp + "y");
  EXPECT_EQ(qn::expandFileName("plain.ini", f), f.program + "plain.ini");
  EXPECT_EQ(qn::expandFileName("%WINDIR%", f), f.program + "%WINDIR%");  // case-sensitive
  EXPECT_EQ(qn::expandFileName("C:x.ini", f), "C:x.ini");
  for (const std::string* s : {&f.windows, &f.temp, &f.system, &f.program}) {
    ASSERT_FALSE(s->empty());
    EXPECT_EQ(s->back(), '\\');
  }

  // A configured name reaches the expanded file.
  qt::TempDir dir;
  std::string name = "qn-ini-" + std::to_string(GetCurrentProcessId()) + ".ini";
  IniKey k(IniKeySettings{"%tmpdir%" + name, "S", "K", IniKeySettings::Mode::Text});
  k.write(Value("v"));
  std::string expanded = f.temp + name;
  EXPECT_EQ(qt::iniValue(expanded, "S", "K"), "v");
  DeleteFileW(qn::wide(expanded).c_str());
}

TEST(IniKey, DriveRootGivesDoubledBackslash) {
  // The picker's path for C:\ is "C:\\Desktop.ini"; Windows reads it as the root's file.
  std::string ini = "C:\\\\Desktop.ini";
  IniKey k(textKey("QuillaneTest", "K"));
  k.fileName = [&] { return Value(ini); };
  k.write(Value("root"));
  EXPECT_EQ(qt::iniValue("C:\\Desktop.ini", "QuillaneTest", "K"), "root");
  DeleteFileA("C:\\Desktop.ini");
}

// The file is single-byte text in the system's code page: a value with a
// character it has no exact form for is not written at all, never as "?" or a
// lookalike, and the key keeps what it had.
TEST(IniKey, AValueTheCodePageCannotHoldIsNotWritten) {
  qt::TempDir dir;
  std::string ini = dir.file("Desktop.ini");
  qt::writeIni(ini, "[.ShellClassInfo]\r\nInfoTip=было\r\n");
  const std::string before = qt::readFile(ini);
  IniKey tip(textKey(".ShellClassInfo", "InfoTip"));
  tip.fileName = [&] { return Value(ini); };
  for (const char* text : {"море 📷", "日本 ☃", "ẞ"}) {
    SCOPED_TRACE(text);
    tip.write(Value(text));
    EXPECT_EQ(qt::readFile(ini), before);
  }
  Reader r;
  r.attach(tip);
  tip.read();
  EXPECT_EQ(r.last, Value("было"));
}

// A rewrite writes into a copy beside the file and swaps it in only when it is
// whole: each key written there as written, each other key of the file kept,
// names compared case-blind. A copy cut short, missing a key or with another
// value is refused: the file stays byte for byte and mark for mark as it was,
// and no copy is left beside it.
TEST(IniRewrite, SwapsInOnlyAWholeCopy) {
  qt::TempDir dir;
  const std::string ini = dir.file("Desktop.ini");
  const std::string original =
      "[.ShellClassInfo]\r\nInfoTip=old\r\n[Other]\r\nA=1\r\nB=two words\r\n";
  struct Case {
    const char* what;
    std::string copy;  // what the copy holds at the swap
    bool whole;
  };
  const Case cases[] = {
      {"as written", "", true},
      {"ours added, others kept",
       "[.ShellClassInfo]\r\nInfoTip=new\r\n[Other]\r\nA=1\r\nB=two words\r\n[About]\r\nMade by=me\r\n",
       true},
      {"names in another case",
       "[.shellclassinfo]\r\ninfotip=new\r\n[OTHER]\r\na=1\r\nb=two words\r\n[about]\r\nmade by=me\r\n",
       true},
      {"cut inside the last value",
       "[.ShellClassInfo]\r\nInfoTip=new\r\n[Other]\r\nA=1\r\nB=two words\r\n[About]\r\nMade by=m",
       false},
      {"cut before our last key", "[.ShellClassInfo]\r\nInfoTip=new\r\n[Other]\r\nA=1\r\nB=two words\r\n",
       false},
      {"our value not as written",
       "[.ShellClassInfo]\r\nInfoTip=ne\r\n[Other]\r\nA=1\r\nB=two words\r\n[About]\r\nMade by=me\r\n",
       false},
      {"another program's value cut",
       "[.ShellClassInfo]\r\nInfoTip=new\r\n[About]\r\nMade by=me\r\n[Other]\r\nA=1\r\nB=two\r\n", false},
      {"another program's key gone",
       "[.ShellClassInfo]\r\nInfoTip=new\r\n[About]\r\nMade by=me\r\n[Other]\r\nA=1\r\n", false},
  };
  IniKey tip(textKey(".ShellClassInfo", "InfoTip")), madeBy(textKey("About", "Made by"));
  tip.fileName = madeBy.fileName = [&] { return Value(ini); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qt::writeFile(ini, original);
    ASSERT_TRUE(
        SetFileAttributesW(qn::wide(ini).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    const DWORD attributes = qt::attributes(ini);
    ASSERT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
    {
      qn::IniRewrite rewrite(ini);
      ASSERT_EQ(rewrite.begin(), 0u);
      tip.write(Value("new"));
      madeBy.write(Value("me"));
      EXPECT_EQ(qt::readFile(ini), original) << "the file itself changed before the swap";
      if (!c.copy.empty()) qt::writeFile(rewrite.copyPath(), c.copy);
      const unsigned long error = rewrite.commit();
      EXPECT_EQ(error == 0, c.whole) << error;
    }
    EXPECT_EQ(qt::folderEntries(dir.path()), std::vector<std::string>{"Desktop.ini"});
    if (c.whole) {
      Reader r;
      r.attach(tip);
      tip.read();
      EXPECT_EQ(r.last, Value("new"));
    } else {
      EXPECT_EQ(qt::readFile(ini), original);
      EXPECT_EQ(qt::attributes(ini), attributes);
    }
    SetFileAttributesW(qn::wide(ini).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// A file that was not there comes into being only whole: a copy refused at the
// swap leaves no file and no copy behind.
TEST(IniRewrite, AFileThatWasNotThereComesOnlyWhole) {
  qt::TempDir dir;
  const std::string ini = dir.file("Desktop.ini");
  IniKey tip(textKey(".ShellClassInfo", "InfoTip"));
  tip.fileName = [&] { return Value(ini); };
  for (const bool cut : {true, false}) {
    SCOPED_TRACE(cut ? "cut" : "whole");
    {
      qn::IniRewrite rewrite(ini);
      ASSERT_EQ(rewrite.begin(), 0u);
      EXPECT_FALSE(rewrite.existed());
      tip.write(Value("new"));
      EXPECT_FALSE(qt::fileExists(ini));
      if (cut) qt::writeFile(rewrite.copyPath(), "[.ShellClassInfo]\r\nInfoTip=ne");
      EXPECT_EQ(rewrite.commit() == 0, !cut);
    }
    EXPECT_EQ(qt::folderEntries(dir.path()),
              cut ? std::vector<std::string>{} : std::vector<std::string>{"Desktop.ini"});
  }
  EXPECT_EQ(qt::iniValue(ini, ".ShellClassInfo", "InfoTip"), "new");
}

// Within a rewrite a value the code page lacks turns a single-byte copy into
// UTF-16 with its byte-order mark, the text it had carried over whole, and a
// key deleted there is checked gone; the file changes only at the swap.
TEST(IniRewrite, AValueTheCodePageLacksMakesTheCopyUnicode) {
  qt::TempDir dir;
  const std::string ini = dir.file("Desktop.ini");
  qt::writeIni(ini, "[Other]\r\nA=Фото 1\r\n[.ShellClassInfo]\r\nInfoTip=было\r\nIconFile=x\r\n");
  const std::string before = qt::readFile(ini);
  IniKey tip(textKey(".ShellClassInfo", "InfoTip")), icon(textKey(".ShellClassInfo", "IconFile"));
  tip.fileName = icon.fileName = [&] { return Value(ini); };
  {
    qn::IniRewrite rewrite(ini);
    ASSERT_EQ(rewrite.begin(), 0u);
    icon.remove();
    tip.write(Value("море 📷 日本"));
    EXPECT_EQ(qt::readFile(ini), before);
    EXPECT_TRUE(qt::isUtf16(qt::readFile(rewrite.copyPath())));
    ASSERT_EQ(rewrite.commit(), 0u);
  }
  EXPECT_TRUE(qt::isUtf16(qt::readFile(ini)));
  EXPECT_EQ(qt::sectionLines(ini, "Other"), std::vector<std::string>{"A=Фото 1"});
  EXPECT_EQ(qt::sectionLines(ini, ".ShellClassInfo"), std::vector<std::string>{"InfoTip=море 📷 日本"});
  EXPECT_EQ(qt::folderEntries(dir.path()), std::vector<std::string>{"Desktop.ini"});
}
