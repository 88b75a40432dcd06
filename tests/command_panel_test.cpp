// The command panel as a user meets it: inside the real program, and its work
// point and docking in a window of the test's own.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/hiMainForm_4F21E3C.h"
#include "app/panels/hiChildPanel_4F272C4.h"
#include "support/hints.h"
#include "support/recycle_bin.h"
#include "support/support.h"

using qn::Value;

namespace {
struct ButtonSpec {
  const char* caption;
  int left;
  const char* hint;
  bool enabled;
};
const ButtonSpec kButtons[] = {
    {"Свалить", 15, "Выход из программы", true},
    {"Че-как", 100, "О том, о сем", true},
    {"Задняя", 185, "Отменить настройки выбранной папки и вернуть стандартные значения", true},
    {"Попрет", 270, "Применить сделанные настройки к выбранной папке", false},
};

// The panel: the child of the main window that holds the buttons.
HWND panelOf(HWND main) {
  HWND exit = qt::findChild(main, "Button", "Свалить");
  return exit ? GetParent(exit) : nullptr;
}

struct Running {
  qt::Process p;
  HWND main = nullptr;
  bool start() {
    if (!qt::startProcess(p, "\"" + qt::quillaneExe() + "\"")) return false;
    qt::waitFor([&] { return (main = qt::findProcessWindow(p.pi.dwProcessId, "Quillane v1.0")); },
                30000);
    if (main) SetForegroundWindow(main);
    return main != nullptr;
  }
  POINT centreOf(HWND w) {
    RECT r = qt::windowRect(w);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};
}  // namespace

TEST(CommandPanel, TheFourButtonsAsTheProgramShowsThem) {
  // The program starts in a folder of C:, where "\Desktop.ini" is a file that
  // an Undo without a chosen folder must not touch.
  const std::string cwd = qt::currentFolder();
  qt::TempDir start;
  ASSERT_TRUE(qt::setCurrentFolder(start.path()));
  const std::string victim = start.path().substr(0, 3) + "Desktop.ini";
  const bool existed = qt::fileExists(victim);
  if (!existed) qt::writeFile(victim, "[x]\r\nk=v\r\n");
  const std::string bytes = qt::readFile(victim);
  Running app;
  bool started = app.start();
  qt::setCurrentFolder(cwd);
  ASSERT_TRUE(started);
  HWND panel = panelOf(app.main);
  ASSERT_TRUE(panel);
  EXPECT_EQ(GetParent(panel), app.main);
  RECT pr = qt::childRect(panel);
  EXPECT_EQ(pr.left, 0);
  EXPECT_EQ(pr.top, 285);
  EXPECT_EQ(pr.right, 368);
  EXPECT_EQ(pr.bottom, 329);
  EXPECT_TRUE(qt::waitFor([&] { return qt::clientPixel(panel, 5, 5) == RGB(128, 0, 0); }));

  for (const ButtonSpec& b : kButtons) {
    SCOPED_TRACE(b.caption);
    HWND w = qt::findChild(panel, "Button", b.caption);
    ASSERT_TRUE(w);
    RECT r = qt::childRect(w);
    EXPECT_EQ(r.left, b.left);
    EXPECT_EQ(r.top, 15);
    EXPECT_EQ(r.right - r.left, 85);
    EXPECT_EQ(r.bottom - r.top, 20);
    EXPECT_EQ(IsWindowEnabled(w) != FALSE, b.enabled);
    // The picture from 2 px on, its first column in the system button face;
    // the red face left of it and below it.
    EXPECT_TRUE(qt::waitFor([&] { return qt::clientPixel(w, 2, 4) == GetSysColor(COLOR_BTNFACE); }));
    EXPECT_EQ(qt::clientPixel(w, 1, 4), RGB(255, 0, 0));
    EXPECT_EQ(qt::clientPixel(w, 3, 18), RGB(255, 0, 0));
    // The real pointer resting on it, enabled or not (Apply is disabled here).
    EXPECT_EQ(qt::hintOf(w), b.hint);
  }

  // Apply is disabled before any folder is chosen: a click does nothing; Undo
  // with no folder changes nothing either, says so, and the program goes on.
  for (const char* caption : {"Попрет", "Задняя"}) {
    POINT c = app.centreOf(qt::findChild(panel, "Button", caption));
    qt::click(c.x, c.y);
  }
  HWND said = nullptr;
  ASSERT_TRUE(qt::waitFor([&] {
    return (said = qt::findProcessWindow(app.p.pi.dwProcessId, "Quillane v1.0", "#32770")) != nullptr;
  }));
  EXPECT_EQ(qt::windowText(GetDlgItem(said, 0xFFFF)),
            "Папка не выбрана: сначала выберите её кнопкой «ПАПКА >>».\nНичего не изменено.");
  PostMessageA(said, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(qt::waitFor([&] { return !IsWindow(said); }));
  EXPECT_FALSE(qt::waitFor([&] { return !app.p.running(); }, 1500));
  EXPECT_EQ(qt::readFile(victim), bytes);
  EXPECT_TRUE(qt::trashEntriesOf(victim).empty());
  qt::dropAllFromTrash(victim);
  if (!existed) DeleteFileA(victim.c_str());

  // Exit ends the program.
  POINT exit = app.centreOf(qt::findChild(panel, "Button", "Свалить"));
  qt::click(exit.x, exit.y);
  EXPECT_EQ(app.p.waitExit(30000), 0u);
}

TEST(CommandPanel, EnableApplyAndTheEvents) {
  qn::TopWindow host(qn::TopWindowSettings{.text = "host", .width = 368, .height = 329, .colour = 128});
  qn::TClassChildPanel_4F272C4 panel(host.hwnd());
  std::vector<std::string> raised;
  panel.onApply.link([&](const Value& v) { raised.push_back("apply" + v.toText()); });
  panel.onExit.link([&](const Value& v) { raised.push_back("exit" + v.toText()); });
  panel.onAbout.link([&](const Value& v) { raised.push_back("about" + v.toText()); });
  panel.onUndo.link([&](const Value& v) { raised.push_back("undo" + v.toText()); });
  HWND apply = qt::findChild(panel.hwnd(), "Button", "Попрет");
  ASSERT_TRUE(apply);

  struct Case {
    Value v;
    bool enabled;
  };
  const Case cases[] = {{Value("C:\\folder"), true}, {Value(0), false}, {Value(""), true},
                        {Value(0), false},           {Value(), true},   {Value(5), true}};
  for (const Case& c : cases) {
    panel.doEnableApply(c.v);
    EXPECT_EQ(IsWindowEnabled(apply) != FALSE, c.enabled) << c.v.toText();
  }

  ShowWindow(host.hwnd(), SW_SHOWNORMAL);
  SetForegroundWindow(host.hwnd());
  EXPECT_EQ(qt::hintOf(apply), kButtons[3].hint);

  for (const char* caption : {"Попрет", "Свалить", "Че-как", "Задняя"})
    SendMessageA(qt::findChild(panel.hwnd(), "Button", caption), BM_CLICK, 0, 0);
  EXPECT_EQ(raised, (std::vector<std::string>{"apply", "exit", "about", "undo"}));
}

TEST(CommandPanel, FollowsTheBottomOfTheMainWindow) {
  qn::TClassMainForm_4F21E3C form;
  HWND panel = panelOf(form.form().hwnd());
  ASSERT_TRUE(panel);
  for (int height : {571, 329}) {
    form.form().setOuterHeight(height);
    RECT r = qt::childRect(panel);
    EXPECT_EQ(r.top, height - 44);
    EXPECT_EQ(r.bottom, height);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 368);
  }
}
