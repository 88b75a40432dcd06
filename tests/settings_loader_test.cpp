// The settings loader against real Desktop.ini files: what reaches which
// point, in which form and in which order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folder/settings_loader.h"
#include "platform/wide_text.h"
#include "support/support.h"

using qn::Value;

namespace {
// "point=T:text" for a text, "point=I:n" for an integer, "point=-" for none.
std::string entry(const char* point, const Value& v) {
  // Keeps the form of a value visible, so that the integer 0 ("I:0"), the text "0" ("T:0"), an
  // empty text ("T:") and no value ("-") can't pass for one another.
  std::string kind = v.isInt() ? "I:" : v.isText() ? "T:" : "-";
  return std::string(point) + "=" + kind + (v.isNone() ? "" : v.toText());
}

// Stands in for everything the loader is linked to and logs each call in one list, so a single
// comparison checks values, forms and order. The links hold this object's address, so it must stay
// where it was built.
struct Recorder {
  std::string desktopIni;
  std::vector<std::string> calls;
  // Keeps only the pointer to the name, so point must outlive the link; the literals passed below
  // do.
  qn::Work to(const char* point) {
    return [this, point](const Value& v) { calls.push_back(entry(point, v)); };
  }
  qn::SettingsLoader loader{qn::SettingsLoaderLinks{
      .desktopIni = [this] {
        // Every request for the path leaves a "read" in the log, which shows where the loader goes
        // back to the file between two settings.
        calls.push_back("read");
        return Value(desktopIni);
      },
      .doEnableApply = to("doEnableApply"),
      .doPreview = to("doPreview"),
      .doPicOpen = to("doPicOpen"),
      .doIcoOpen = to("doIcoOpen"),
      .doTextColorOpen = to("doTextColorOpen"),
      .doTextBackgroundColorOpen = to("doTextBackgroundColorOpen"),
      .doInfoTipOpen = to("doInfoTipOpen"),
  }};
  // Returns only the calls of this choice, as the log is cleared first. The path has to be set
  // before onFolder runs, because the loader asks for it during that call.
  std::vector<std::string> choose(const std::string& folder) {
    calls.clear();
    desktopIni = folder + "\\Desktop.ini";
    loader.onFolder(Value(folder));
    return calls;
  }
};

// A complete section line with brackets and line end, so keys can be appended directly.
const char kView[] = "[{BE098140-A513-11D0-A3A4-00C04FD706EC}]\r\n";
}  // namespace

TEST(SettingsLoader, HandsEveryValueOnInOrderAndReadsTheFileAfreshEachTime) {
  qt::TempDir dir;
  std::string folder = dir.sub("с каждым ключом");
  std::string pic = dir.file("фон 1.jpg");
  qt::writeIni(folder + "\\Desktop.ini",
                std::string("[.ShellClassInfo]\r\nIconFile=C:\\icons\\a b.ico\r\nIconIndex=3\r\n"
                            "InfoTip=Моя папка %windir%\r\n") +
                    kView + "iconarea_image=" + pic + "\r\nIconArea_Text=16711680\r\n"
                    "IconArea_TextBackground=0\r\n[About]\r\nMade by=x\r\n");
  Recorder r;
  // The picture serves two points after one read, preview first; each other setting has a read of
  // its own. The names' colour arrives as an integer, the background colour as a text.
  std::vector<std::string> want = {
      "doEnableApply=T:" + folder,
      "read", "doPreview=T:" + pic, "doPicOpen=T:" + pic,
      "read", "doIcoOpen=T:C:\\icons\\a b.ico",
      "read", "doTextColorOpen=I:16711680",
      "read", "doTextBackgroundColorOpen=T:0",  // "0" is a text, not empty
      "read", "doInfoTipOpen=T:Моя папка %windir%",
  };
  EXPECT_EQ(r.choose(folder), want);
}

// A Unicode Desktop.ini (UTF-16 with its byte-order mark, as Windows writes
// many of its own) reads as a single-byte one does, and a comment far longer
// than a fixed 2 048-character buffer takes comes whole from either.
TEST(SettingsLoader, AUnicodeFileAndALongCommentReadWhole) {
  qt::TempDir dir;
  // Both rounds expect the same sequence, so the encoding of the file must make no difference to
  // what is handed on.
  for (const bool unicode : {false, true}) {
    SCOPED_TRACE(unicode ? "UTF-16" : "code page");
    const std::string folder = dir.sub(unicode ? "юникод" : "однобайтный");
    // Grown until it has at least 5000 wide characters, well past 2 048. The Japanese text and the
    // emoji go only into the UTF-16 round, since a single-byte Cyrillic code page has no place for
    // them.
    std::string tip;
    while (qn::wide(tip).size() < 5000) tip += unicode ? "Заметка 日本 📷 " : "Заметка ";
    // Drops the blank that ends the last repetition, so the result doesn't depend on how a blank
    // at the end of a value is read.
    tip.resize(tip.size() - 1);
    const std::string text = "[.ShellClassInfo]\r\nIconFile=C:\\Значки\\a.ico\r\nInfoTip=" + tip +
                             "\r\n" + kView + "IconArea_Text=255\r\nIconArea_TextBackground=7\r\n";
    qt::writeFile(folder + "\\Desktop.ini", unicode ? qt::utf16Ini(text) : qt::inSystemCodePage(text));
    Recorder r;
    // The file names no picture, yet both picture points are still called, with an empty text.
    std::vector<std::string> want = {
        "doEnableApply=T:" + folder,
        "read", "doPreview=T:", "doPicOpen=T:",
        "read", "doIcoOpen=T:C:\\Значки\\a.ico",
        "read", "doTextColorOpen=I:255",
        "read", "doTextBackgroundColorOpen=T:7",
        "read", "doInfoTipOpen=T:" + tip,
    };
    EXPECT_EQ(r.choose(folder), want);
  }
}

TEST(SettingsLoader, MissingFileKeysAndOddValues) {
  qt::TempDir dir;
  struct Case {
    const char* name;
    std::string ini;  // "" = no Desktop.ini at all
    std::string textColour;
    const char* background;  // nullptr = not handed on
  };
  // The names' colour is always handed on: absent, empty or "red" gives 0, and "255abc" gives the
  // leading 255. The background is handed on only when it has text, and unchanged, so "+0042"
  // keeps its sign and zeros.
  const Case cases[] = {
      {"no file", "", "I:0", nullptr},
      {"empty sections", std::string(kView) + "[.ShellClassInfo]\r\n", "I:0", nullptr},
      {"empty values", std::string(kView) + "IconArea_Text=\r\nIconArea_TextBackground=\r\n",
       "I:0", nullptr},
      {"no number", std::string(kView) + "IconArea_Text=red\r\n", "I:0", nullptr},
      {"digits first", std::string(kView) + "IconArea_Text=255abc\r\n", "I:255", nullptr},
      {"text kept as read", std::string(kView) + "IconArea_TextBackground=+0042\r\n", "I:0",
       "+0042"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's name is also its folder's name, so it must be unique and valid as a file name.
    std::string folder = dir.sub(c.name);
    if (!c.ini.empty()) qt::writeIni(folder + "\\Desktop.ini", c.ini);
    Recorder r;
    // The last "read" here is the one for the background: the file is asked even when nothing is
    // then handed on.
    std::vector<std::string> want = {
        "doEnableApply=T:" + folder, "read", "doPreview=T:", "doPicOpen=T:",
        "read", "doIcoOpen=T:",      "read", "doTextColorOpen=" + c.textColour, "read"};
    if (c.background) want.push_back(std::string("doTextBackgroundColorOpen=T:") + c.background);
    want.insert(want.end(), {"read", "doInfoTipOpen=T:"});
    EXPECT_EQ(r.choose(folder), want);
  }
}

TEST(SettingsLoader, ABackgroundIsHandedOnlyWhenTheFolderHasOne) {
  qt::TempDir dir;
  std::string with = dir.sub("with");
  std::string without = dir.sub("without");
  qt::writeFile(with + "\\Desktop.ini", std::string(kView) + "IconArea_TextBackground=65280\r\n");
  Recorder r;
  // Counts by prefix with the "=" included, so the value handed on doesn't matter.
  auto count = [](const std::vector<std::string>& calls) {
    int n = 0;
    for (const std::string& c : calls) n += c.rfind("doTextBackgroundColorOpen=", 0) == 0;
    return n;
  };
  // One recorder serves all three choices, so a value remembered from the first folder would show
  // up in the second.
  EXPECT_EQ(count(r.choose(with)), 1);
  EXPECT_EQ(count(r.choose(without)), 0);  // the editor keeps 65280
  EXPECT_EQ(count(r.choose(with)), 1);     // chosen twice, read twice
}

TEST(SettingsLoader, LinksNotBuiltYetGoNowhere) {
  qt::TempDir dir;
  std::string folder = dir.sub("f");
  qt::writeFile(folder + "\\Desktop.ini", std::string(kView) + "iconarea_image=C:\\p.bmp\r\n");
  std::vector<std::string> calls;
  // Only the path and one point are linked; the rest keep their defaults. The loader has to pass
  // over doEnableApply and doPreview, which come earlier, and still reach doPicOpen.
  qn::SettingsLoader loader(qn::SettingsLoaderLinks{
      .desktopIni = [&] { return Value(folder + "\\Desktop.ini"); },
      .doPicOpen = [&](const Value& v) { calls.push_back(v.toText()); },
  });
  loader.onFolder(Value(folder));
  EXPECT_EQ(calls, std::vector<std::string>{"C:\\p.bmp"});
}
