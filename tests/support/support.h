// Helpers shared by the tests: temporary folders, waiting while messages flow,
// a robot that drives the system dialogs, screen pixels, processes.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qt {

// A fresh folder under the temporary folder, removed with all it holds.
class TempDir {
public:
  explicit TempDir(const std::string& name = "qn");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // A sub-folder (created) or file path inside.
  std::string sub(const std::string& name) const;
  std::string file(const std::string& name) const { return path_ + "\\" + name; }

private:
  std::string path_;
};
void removeTree(const std::string& path);
// The process's current folder, and setting it (false when it cannot be).
std::string currentFolder();
bool setCurrentFolder(const std::string& path);

// File helpers.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// A Desktop.ini-like text file: the UTF-8 text in the system's code page, as
// Windows and Explorer keep such files.
void writeIni(const std::string& path, const std::string& text);
std::string inSystemCodePage(const std::string& text);
// The text in UTF-16 LE after its byte-order mark, as Windows writes many of
// its own Desktop.ini files; and whether a file's bytes are such.
std::string utf16Ini(const std::string& text);
bool isUtf16(const std::string& bytes);
// The names in a folder, "." and ".." left out, sorted.
std::vector<std::string> folderEntries(const std::string& folder);
bool fileExists(const std::string& path);
DWORD attributes(const std::string& path);
// The label of a drive's volume ("" when it has none or cannot be read).
std::string volumeLabel(char letter);
// The key=value lines of one section, in file order, as written (read as
// UTF-16 or in the system's code page, given as UTF-8).
std::vector<std::string> sectionLines(const std::string& iniPath, const std::string& section);
std::string iniValue(const std::string& iniPath, const std::string& section,
                     const std::string& key, const std::string& missing = "<missing>");

// Handles sent and posted messages of this thread (timers, dialogs, painting).
void pump();
// A time limit as this run allows it: stretched by the whole number in
// QN_TIME_SCALE (1 when unset), for a program that runs under emulation and
// takes many times longer for everything.
int patient(int timeoutMs);
// Pumps until cond() holds or the (patient) time runs out (generous limits;
// never a fixed sleep).
bool waitFor(const std::function<bool()>& cond, int timeoutMs = 15000);

// The dialog robot: each step runs once, on the next visible dialog window of
// this thread, from a timer that the dialog's own modal loop delivers.
class Robot {
public:
  using Step = std::function<void(HWND dialog)>;
  Robot();
  ~Robot();
  void then(Step step);
  bool done() const;

private:
  static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD);
  UINT_PTR timer_ = 0;
};
// Ready-made steps.
Robot::Step chooseFolder(const std::string& folder);
Robot::Step pressButton(int id);
// Records the dialog's title and its static text (a message box's text) first.
Robot::Step recordAndPress(std::string* title, std::string* text, int id);

// The open-file dialog: the text of its file-name box, and a step that types
// a full path into that box and presses OK.
std::string fileNameBox(HWND dialog);
Robot::Step openFile(const std::string& path);
// The colour dialog: a step that opens its custom part, notes the preset and
// the owner, enters a colour and presses OK (or Cancel).
struct ColourSeen {
  int red = -1, green = -1, blue = -1;
  HWND owner = HWND(1);
};
Robot::Step pickColour(ColourSeen* seen, COLORREF colour, bool ok = true);

// Window probes.
HWND findChild(HWND parent, const char* className, const char* text);  // recursive
std::string windowText(HWND w);
std::string className(HWND w);
RECT windowRect(HWND w);
RECT childRect(HWND child);  // in its parent's client coordinates
// A pixel as the screen shows it (the window must be on screen and on top).
COLORREF screenPixel(int x, int y);
COLORREF clientPixel(HWND w, int x, int y);
// Whether the colour shows anywhere in the window's client area.
bool showsAnywhere(HWND w, COLORREF c);
// A picture colour as the decoders take it (0xRRGGBB), as the screen gives it back.
COLORREF screen(uint32_t rrggbb);
// Whether two colours differ by at most the tolerance in every channel (a
// JPEG's colours come back only nearly as they went in).
bool alike(COLORREF a, COLORREF b, int tolerance);

// Shows a top-level window of this thread in front and waits until the screen
// shows `colour` at client point (x, y).
bool showInFront(HWND w, int x, int y, COLORREF colour);

// Real input.
void mouseDown(int x, int y);
void mouseMove(int x, int y);
void mouseUp(int x, int y);
void click(int x, int y);
// A key pressed and let go.
void pressKey(WORD vk);

// Processes.
struct Process {
  PROCESS_INFORMATION pi{};
  ~Process();
  bool running() const;
  DWORD waitExit(int timeoutMs = 30000);
  void kill();
};
bool startProcess(Process& p, const std::string& commandLine);
// The top-level window of a process with the given text.
HWND findProcessWindow(DWORD pid, const char* text, const char* className = nullptr);
// A variable of this process's environment as UTF-8, like every path here;
// empty when unset. (getenv gives it in the system's code page.)
std::string environment(const char* name);
std::string quillaneExe();   // the program under test, as a Windows path
// Starts the program under test and waits for its main window ("Quillane
// v1.0"); nullptr when it did not show.
HWND startQuillane(Process& p, const std::string& args = "");
std::string testTool(const char* name);  // a helper program next to the tests

}  // namespace qt

namespace qt {

// Makes qn_recorder the handler of web (http, https) and "mailto:" addresses
// for as long as the object lives (the prefix's own handlers come back after):
// what the shell opens lands in file().
class AddressRecorder {
public:
  AddressRecorder();
  ~AddressRecorder();
  AddressRecorder(const AddressRecorder&) = delete;
  AddressRecorder& operator=(const AddressRecorder&) = delete;
  const std::string& file() const { return file_; }
  // Waits for the next address handed over and takes it (empty when none came).
  std::string next(int timeoutMs = 20000);

private:
  TempDir dir_;
  std::string file_;
  std::vector<std::pair<std::string, std::string>> saved_;  // key, former command
};

}  // namespace qt
