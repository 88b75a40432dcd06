// The four editors: what they hold, what they report and in which order, and
// what they write into real Desktop.ini files, with the real dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folder/desktop_ini.h"
#include "folder/editors/hiMultiElementEx_4EDEF34.h"
#include "folder/editors/hiMultiElementEx_4EE1CB4.h"
#include "folder/editors/hiMultiElementEx_4EE91D8.h"
#include "folder/editors/hiMultiElementEx_4EEA6BC.h"
#include "support/support.h"

using namespace qn;

namespace {
// What an event delivered, in order; "name:" + the value's kind and text.
struct Log {
  std::vector<std::string> seen;
  // The returned handler holds a pointer to this Log and its own copy of the name, so the Log must
  // not be moved or destroyed while a linked event can still fire. The kind is recorded because
  // the text alone can't tell values apart: the number 0 gives "Color:int:0", the text "0" would
  // give "Color:text:0", and no value at all ends in "none:".
  Work to(const std::string& name) {
    return [this, name](const Value& v) {
      const char* kind = v.isNone() ? "none" : v.isInt() ? "int" : "text";
      seen.push_back(name + ":" + kind + ":" + v.toText());
    };
  }
};

// A folder with its Desktop.ini path, the data point every editor reads.
struct Folder {
  qt::TempDir dir;
  // Built from dir, so it has to be declared after it: members are initialised in the order they
  // are declared.
  std::string ini = dir.file("Desktop.ini");
  // Captures this, so a Folder must stay where it was made; a copy's data point would still read
  // the first one's path.
  Var desktopIni = [this] { return Value(ini); };
  std::string view(const char* key) { return qt::iniValue(ini, kFolderView, key); }
  std::string shell(const char* key) { return qt::iniValue(ini, kShellClassInfo, key); }
};
}  // namespace

// ---- icon editor -------------------------------------------------------------

TEST(IconEditor, HoldsWhatItIsGivenAndWritesItWithTheIndex) {
  struct Case {
    Value held;     // given to onIcoOpen (none: never called)
    Value index;    // given to DoIco
    const char* iconFile;
    const char* iconIndex;
  };
  const Case cases[] = {
      {Value(), Value(), "", "0"},
      {Value("C:\\Мои иконки\\папка.ico"), Value(), "C:\\Мои иконки\\папка.ico", "0"},
      {Value(""), Value("12"), "", "12"},
      {Value("x.ico"), Value("-3 and more"), "x.ico", "-3"},
      {Value("x.ico"), Value("no digits"), "x.ico", "0"},
      {Value(7), Value(5), "7", "5"},
  };
  // A new folder and a new editor for each row, so that neither a key on disk nor a held value
  // from an earlier row can make a later one pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iconFile + std::string(" / ") + c.index.toText());
    Folder f;
    TClassMultiElementEx_4EEA6BC icon(nullptr);
    icon.iniIco = f.desktopIni;
    Log log;
    icon.EventFolder.link(log.to("EventFolder"));
    // The first row skips onIcoOpen altogether and so covers DoIco on an editor that was never
    // given an icon.
    if (!c.held.isNone()) {
      icon.onIcoOpen(c.held);
      ASSERT_EQ(log.seen.size(), 1u);
      // Compares the Value itself, not its text: the number 7 must still be a number here, though
      // the file below receives "7".
      EXPECT_EQ(icon.WayIco(), c.held) << "held in the form it came in";
    }
    icon.DoIco(c.index);
    EXPECT_EQ(f.shell("IconFile"), c.iconFile);
    EXPECT_EQ(f.shell("IconIndex"), c.iconIndex);
    // IconFile first, then IconIndex.
    std::vector<std::string> lines = qt::sectionLines(f.ini, kShellClassInfo);
    // Exactly two lines, also in the first row, where IconFile is empty but must still be written.
    // It is an ASSERT because lines[0] is read next.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("IconFile=", 0), 0u);
  }
}

TEST(IconEditor, WritesNothingWithoutADesktopIni) {
  qt::TempDir dir;
  const std::string cwd = qt::currentFolder();
  // With the current folder moved into the temporary one, a file written under a bare relative
  // name would land where the checks at the end look for it.
  ASSERT_TRUE(qt::setCurrentFolder(dir.path()));
  TClassMultiElementEx_4EEA6BC icon(nullptr);
  icon.onIcoOpen(Value("x.ico"));
  icon.DoIco();  // data point unlinked
  icon.iniIco = [] { return Value(""); };
  icon.DoIco();  // nothing chosen yet
  // Put back before dir is destroyed, since Windows doesn't remove a folder that is some process's
  // current one, and later tests would inherit it.
  qt::setCurrentFolder(cwd);
  EXPECT_FALSE(qt::fileExists(dir.file("Desktop.ini")));
  EXPECT_FALSE(qt::fileExists(dir.file("desktop.ini")));
}

TEST(IconEditor, DialogTakesAFileUpAndACancelKeepsIt) {
  Folder f;
  std::string chosen = f.dir.file("значок 1.ico");
  qt::writeFile(chosen, "not even an icon");  // any existing file is accepted
  TClassMultiElementEx_4EEA6BC icon(nullptr);
  icon.iniIco = f.desktopIni;
  Log log;
  icon.EventFolder.link(log.to("EventFolder"));

  qt::Robot robot;
  // Starting values the dialog can't produce: if the robot's step never ran, "?" and -1 would fail
  // the checks below.
  std::string title, shown = "?";
  int filters = -1;
  // Queued before Ico() is called, because the dialog is modal and the call comes back only once
  // it has been answered. The title, the name box and the filter count are read first, as openFile
  // ends the dialog.
  robot.then([&](HWND dlg) {
    title = qt::windowText(dlg);
    shown = qt::fileNameBox(dlg);
    filters = int(SendDlgItemMessageA(dlg, 1136, CB_GETCOUNT, 0, 0));
    qt::openFile(chosen)(dlg);
  });
  icon.Ico();
  EXPECT_EQ(title, "Open Dialog");
  EXPECT_EQ(shown, "");
  EXPECT_EQ(filters, 1) << "one entry, All";
  ASSERT_EQ(log.seen, std::vector<std::string>{"EventFolder:text:" + chosen});
  EXPECT_EQ(icon.WayIco(), Value(chosen));
  EXPECT_FALSE(qt::fileExists(f.ini)) << "nothing is written before DoIco";

  robot.then(qt::pressButton(IDCANCEL));
  icon.Ico();
  EXPECT_EQ(log.seen.size(), 1u) << "a cancel reports nothing";
  EXPECT_EQ(icon.WayIco(), Value(chosen));

  robot.then([&](HWND dlg) {
    shown = qt::fileNameBox(dlg);
    qt::pressButton(IDCANCEL)(dlg);
  });
  icon.Ico();
  EXPECT_EQ(shown, "") << "the box is empty after a cancel";

  // After two cancels the first choice is still the one written, and DoIco without an argument
  // gives the index 0.
  icon.DoIco();
  EXPECT_EQ(f.shell("IconFile"), chosen);
  EXPECT_EQ(f.shell("IconIndex"), "0");
}

// ---- picture editor ------------------------------------------------------------

TEST(PictureEditor, DialogOkAndCancelAndWhatIsWritten) {
  Folder f;
  std::string chosen = f.dir.file("фон с пробелом.bmp");
  qt::writeFile(chosen, "BM");
  TClassMultiElementEx_4EDEF34 picture(nullptr);
  picture.DataDesktop_ini = f.desktopIni;
  Log log;
  picture.OnPicture.link(log.to("OnPicture"));
  // Both events go into one log, so the order between them is checked as well, and an
  // OnPictureChange after OK would show up as a second entry.
  picture.OnPictureChange.link(log.to("OnPictureChange"));

  qt::Robot robot;
  std::string title;
  std::vector<std::string> entries;
  robot.then([&](HWND dlg) {
    title = qt::windowText(dlg);
    HWND list = GetDlgItem(dlg, 1136);
    for (int i = 0; i < SendMessageA(list, CB_GETCOUNT, 0, 0); ++i) {
      char buf[256] = "";
      // CB_GETLBTEXT is told no buffer size, so buf must have room for the longest entry and its
      // terminator.
      SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
      entries.push_back(buf);
    }
    qt::openFile(chosen)(dlg);
  });
  picture.Picture();
  EXPECT_EQ(title, "Open Dialog");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NE(entries[0].find("All pic"), std::string::npos) << entries[0];
  EXPECT_NE(entries[1].find("All files"), std::string::npos) << entries[1];
  EXPECT_EQ(log.seen, std::vector<std::string>{"OnPicture:text:" + chosen});
  EXPECT_FALSE(qt::fileExists(f.ini)) << "nothing is written before DoPicture";
  picture.DoPicture();
  EXPECT_EQ(f.view("iconarea_image"), chosen) << "stored unquoted";

  // Cancel takes the picture away: OnPicture with nothing, then OnPictureChange.
  log.seen.clear();
  robot.then(qt::pressButton(IDCANCEL));
  picture.Picture();
  EXPECT_EQ(log.seen,
            (std::vector<std::string>{"OnPicture:none:", "OnPictureChange:none:"}));
  // The key still holds the chosen path from the first write, so reading it back empty shows that
  // this call overwrote it.
  picture.DoPicture();
  EXPECT_EQ(f.view("iconarea_image"), "");

  // The same with nothing held.
  log.seen.clear();
  robot.then(qt::pressButton(IDCANCEL));
  picture.Picture();
  EXPECT_EQ(log.seen.size(), 2u);
}

TEST(PictureEditor, TakesTheFoldersPictureUp) {
  Folder f;
  TClassMultiElementEx_4EDEF34 picture(nullptr);
  picture.DataDesktop_ini = f.desktopIni;
  Log log;
  picture.OnPicture.link(log.to("OnPicture"));
  picture.onPicOpen(Value("D:\\a.jpg"));
  picture.onPicOpen(Value(""));  // a folder without one: the empty text is held too
  EXPECT_EQ(log.seen, (std::vector<std::string>{"OnPicture:text:D:\\a.jpg", "OnPicture:text:"}));
  picture.DoPicture();
  EXPECT_EQ(f.view("iconarea_image"), "");
  // Holding the empty text is no final state: the next picture given replaces it, and the key in
  // the same file is rewritten.
  picture.onPicOpen(Value("D:\\b.jpg"));
  picture.DoPicture();
  EXPECT_EQ(f.view("iconarea_image"), "D:\\b.jpg");
}

// ---- colour editors --------------------------------------------------------------

TEST(TextColourEditor, DialogPresetChoiceAndWrites) {
  struct Case {
    Value preset;
    COLORREF pick;
    bool ok;
    const char* written;  // after doTextColor; nullptr: no write expected
    COLORREF presetShown;
  };
  // A COLORREF keeps red in its lowest byte, then green, then blue: RGB(10, 20, 30) is 10 + 20 *
  // 256 + 30 * 65536 = 1971210. The other way round, the preset "65280" is 255 * 256, pure green;
  // being text, it also shows that a preset need not be a number.
  const Case cases[] = {
      {Value(), RGB(0, 0, 0), true, "0", 0},
      {Value(), RGB(255, 255, 255), true, "16777215", 0},
      {Value(RGB(1, 2, 3)), RGB(10, 20, 30), true, "1971210", RGB(1, 2, 3)},
      {Value("65280"), RGB(9, 9, 9), false, "", RGB(0, 255, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    Folder f;
    TClassMultiElementEx_4EE1CB4 colour;
    colour.DataDesktop_ini = f.desktopIni;
    Log log;
    colour.Color.link(log.to("Color"));
    qt::Robot robot;
    qt::ColourSeen seen;
    robot.then(qt::pickColour(&seen, c.pick, c.ok));
    colour.TextColor(c.preset);
    // What the dialog opened with, not what was picked: in the third row seen holds 1, 2, 3 while
    // 10, 20, 30 is chosen.
    EXPECT_EQ(RGB(seen.red, seen.green, seen.blue), c.presetShown);
    EXPECT_EQ(seen.owner, nullptr);
    if (c.ok) EXPECT_EQ(log.seen, std::vector<std::string>{"Color:int:" + std::string(c.written)});
    else EXPECT_TRUE(log.seen.empty());
    EXPECT_FALSE(qt::fileExists(f.ini));
    // Called after a cancel too. The last row then expects an empty value, not "65280": a preset
    // only sets the dialog's starting colour and is not taken up by the editor.
    colour.doTextColor();
    EXPECT_EQ(f.view("IconArea_Text"), c.written);
  }
}

TEST(TextColourEditor, KeepsTheFormOfWhatItIsGiven) {
  Folder f;
  TClassMultiElementEx_4EE1CB4 colour;
  colour.DataDesktop_ini = f.desktopIni;
  Log log;
  colour.Color.link(log.to("Color"));
  // The number 0 is a value like any other here: it is reported and written as "0", unlike the
  // empty text that an editor holding nothing writes.
  colour.onTextColorOpen(Value(0));  // a folder without the key reads as 0
  colour.doTextColor();
  EXPECT_EQ(f.view("IconArea_Text"), "0");
  colour.onTextColorOpen(Value(16711680));
  colour.doTextColor();
  EXPECT_EQ(f.view("IconArea_Text"), "16711680");
  EXPECT_EQ(log.seen, (std::vector<std::string>{"Color:int:0", "Color:int:16711680"}));
}

TEST(TextBackgroundEditor, BlackFromTheDialogBecomesOne) {
  struct Case {
    COLORREF pick;
    const char* reported;
  };
  // Black is 0 and must come out as 1. RGB(1, 0, 0) is 1 already and stays so, which makes the two
  // picks indistinguishable afterwards; white passes unchanged.
  const Case cases[] = {{RGB(0, 0, 0), "1"}, {RGB(255, 255, 255), "16777215"}, {RGB(1, 0, 0), "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pick);
    Folder f;
    TClassMultiElementEx_4EE91D8 back;
    back.DataDesktop_ini = f.desktopIni;
    Log log;
    back.TBColor.link(log.to("TBColor"));
    qt::Robot robot;
    qt::ColourSeen seen;
    robot.then(qt::pickColour(&seen, c.pick));
    back.TextBackgroundColor(Value(1));  // what the panel's warning passes on OK
    // The preset 1 has only its lowest byte set, so the dialog opens on red 1, green 0, blue 0.
    EXPECT_EQ(RGB(seen.red, seen.green, seen.blue), RGB(1, 0, 0));
    EXPECT_EQ(seen.owner, nullptr);
    EXPECT_EQ(log.seen, std::vector<std::string>{"TBColor:int:" + std::string(c.reported)});
    back.doTextBackgroundColor();
    EXPECT_EQ(f.view("IconArea_TextBackground"), c.reported);
  }
}

TEST(TextBackgroundEditor, FileValuesAreKeptAsReadAndClearingEmptiesTheWrite) {
  Folder f;
  TClassMultiElementEx_4EE91D8 back;
  back.DataDesktop_ini = f.desktopIni;
  Log log;
  back.TBColor.link(log.to("TBColor"));

  qt::Robot robot;
  qt::ColourSeen seen;
  robot.then(qt::pickColour(&seen, 0, false));
  back.TextBackgroundColor(Value());  // no value: black; cancelled: nothing
  EXPECT_EQ(RGB(seen.red, seen.green, seen.blue), 0u);
  EXPECT_TRUE(log.seen.empty());

  // The change from 0 to 1 belongs to the dialog only: "0" given from a file stays "0". The text
  // is not turned into a number on the way either, or "+0012" would come back as "12".
  for (const char* text : {"0", "+0012", "-5"}) {
    back.onTextBackgroundColorOpen(Value(text));
    back.doTextBackgroundColor();
    EXPECT_EQ(f.view("IconArea_TextBackground"), text) << "written back as read";
  }
  EXPECT_EQ(log.seen, (std::vector<std::string>{"TBColor:text:0", "TBColor:text:+0012",
                                                "TBColor:text:-5"}));

  back.ClearTextBack();
  EXPECT_EQ(log.seen.size(), 3u) << "clearing reports nothing";
  // The file holds "-5" from the last round of the loop, so an empty value here can only come from
  // this write.
  back.doTextBackgroundColor();
  EXPECT_EQ(f.view("IconArea_TextBackground"), "");
}
