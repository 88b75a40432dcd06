// The greeting character against a stand-in for the Microsoft Agent control,
// registered for the Agent class in this process, that records every request;
// and the real program under Wine, where Agent does not exist.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/wide_text.h"
#include "app/hiMainForm_4F21E3C.h"
#include "platform/system/ms_agent.h"
#include "support/support.h"

namespace {

// The identifiers as Microsoft publishes them, read independently of the program.
GUID guid(const wchar_t* text) {
  GUID g{};
  CLSIDFromString(text, &g);
  return g;
}
const GUID kAgentClass = guid(L"{D45FD31B-5C6E-11D1-9EC1-00C04FD7081F}");
const GUID kCtlEx = guid(L"{8563FF20-8ECC-11D1-B9B4-00C04FD97575}");
const GUID kEvents = guid(L"{F5BE8BD4-7DE6-11D0-91FE-00C04FD701A5}");

const wchar_t kPhraseW[] = L"Quillane \u2014 это просто ништяк какой-то!";

struct Call {
  DWORD at;
  std::string what;
};

// What the stand-in records, and how it behaves.
struct Script {
  bool failCreate = false;
  bool failAdvise = false;
  bool failLoad = false;        // Load refuses with an exception, as for no default character
  bool heightIsText = false;    // Height answers a text that is no number
  short height = 128, width = 96;

  std::vector<Call> calls;
  std::vector<GUID> created;    // interfaces asked for at creation
  std::wstring lastThought;
  bool loaded = false;
  IDispatch* sink = nullptr;    // the program's event receiver while advised
  int unadvised = 0;
  int liveObjects = 0;

  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const Call& c : calls) n.push_back(c.what);
    return n;
  }
  int count(const std::string& what) const {
    int n = 0;
    for (const Call& c : calls) n += c.what == what;
    return n;
  }
  std::vector<DWORD> times(const std::string& prefix) const {
    std::vector<DWORD> t;
    for (const Call& c : calls)
      if (c.what.rfind(prefix, 0) == 0) t.push_back(c.at);
    return t;
  }
};

// As UTF-8, the form the program keeps its texts in.
std::string narrow(const wchar_t* w) { return qn::utf8(w); }

// "empty" for a missing or empty load key, else the key itself.
std::string describe(const VARIANT& v) {
  if (v.vt == VT_EMPTY || (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND)) return "empty";
  if (v.vt == VT_BSTR) return v.bstrVal && *v.bstrVal ? narrow(v.bstrVal) : "empty";
  return "vt" + std::to_string(v.vt);
}

std::string asText(const VARIANT& v) { return v.vt == VT_BSTR ? narrow(v.bstrVal) : "<not text>"; }

int asInt(const VARIANT& v) {
  VARIANT c;
  VariantInit(&c);
  if (FAILED(VariantChangeType(&c, const_cast<VARIANT*>(&v), 0, VT_I4))) return -99999;
  return c.lVal;
}

std::string asBool(const VARIANT& v) {
  if (v.vt != VT_BOOL) return "vt" + std::to_string(v.vt);
  return v.boolVal ? "true" : "false";
}

// One stand-in object of the control's family; the kind says which.
class Fake : public IDispatch, public IConnectionPointContainer, public IConnectionPoint {
public:
  enum Kind { Control, Characters, Character };
  Fake(Kind k, Script& s) : kind_(k), s_(s) { ++s_.liveObjects; }
  virtual ~Fake() { --s_.liveObjects; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        (kind_ == Control && IsEqualIID(iid, kCtlEx)))
      *out = static_cast<IDispatch*>(this);
    else if (kind_ == Control && IsEqualIID(iid, IID_IConnectionPointContainer))
      *out = static_cast<IConnectionPointContainer*>(this);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = --refs_;
    if (!n) delete this;
    return n;
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT n, LCID,
                                          DISPID* ids) override {
    static const std::map<std::string, DISPID> table[] = {
        {{"characters", 3}},
        {{"item", 0}, {"load", 1}, {"unload", 2}},
        {{"show", 10}, {"hide", 11}, {"moveto", 12}, {"think", 13}, {"height", 14}, {"width", 15}},
    };
    if (n != 1) return DISP_E_UNKNOWNNAME;
    std::string name = narrow(names[0]);
    for (char& c : name) c = char(tolower(static_cast<unsigned char>(c)));
    auto it = table[kind_].find(name);
    if (it == table[kind_].end()) {
      ids[0] = DISPID_UNKNOWN;
      return DISP_E_UNKNOWNNAME;
    }
    ids[0] = it->second;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result,
                                   EXCEPINFO* e, UINT*) override {
    // Arguments come last first.
    auto arg = [&](UINT i) -> const VARIANT& { return p->rgvarg[p->cArgs - 1 - i]; };
    auto record = [&](const std::string& what) { s_.calls.push_back({GetTickCount(), what}); };
    auto answer = [&](Fake* obj) {
      if (result) {
        result->vt = VT_DISPATCH;
        result->pdispVal = obj;
      } else {
        obj->Release();
      }
    };
    // Every method answers a request object; the program is free to drop it.
    auto request = [&] { answer(new Fake(Character, s_)); };
    auto refuse = [&](const wchar_t* why) {
      if (e) {
        *e = EXCEPINFO{};
        e->scode = E_FAIL;
        e->bstrDescription = SysAllocString(why);
      }
      return DISP_E_EXCEPTION;
    };
    if (kind_ == Control && id == 3) {
      answer(new Fake(Characters, s_));
      return S_OK;
    }
    if (kind_ == Characters) {
      if (id == 0) {
        record("Item(" + asText(arg(0)) + ")");
        if (!s_.loaded) return refuse(L"not loaded");
        answer(new Fake(Character, s_));
        return S_OK;
      }
      if (id == 1) {
        record("Load(" + asText(arg(0)) + "," + (p->cArgs > 1 ? describe(arg(1)) : "empty") + ")");
        if (s_.failLoad) return refuse(L"no default character");
        s_.loaded = true;
        request();
        return S_OK;
      }
      if (id == 2) {
        record("Unload(" + asText(arg(0)) + ")");
        if (!s_.loaded) return refuse(L"not loaded");
        s_.loaded = false;
        return S_OK;
      }
    }
    if (kind_ == Character) {
      switch (id) {
        case 10: record("Show(" + asBool(arg(0)) + ")"); request(); return S_OK;
        case 11: record("Hide(" + asBool(arg(0)) + ")"); request(); return S_OK;
        case 12:
          record("MoveTo(" + std::to_string(asInt(arg(0))) + "," + std::to_string(asInt(arg(1))) +
                 "," + std::to_string(asInt(arg(2))) + ")");
          request();
          return S_OK;
        case 13:
          record("Think(" + asText(arg(0)) + ")");
          s_.lastThought = arg(0).vt == VT_BSTR ? arg(0).bstrVal : L"";
          request();
          return S_OK;
        case 14:
        case 15:
          record(id == 14 ? "Height" : "Width");
          if (id == 14 && s_.heightIsText) {
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocString(L"tall");
          } else {
            result->vt = VT_I2;
            result->iVal = id == 14 ? s_.height : s_.width;
          }
          return S_OK;
      }
    }
    return DISP_E_MEMBERNOTFOUND;
  }

  // IConnectionPointContainer
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
    *out = nullptr;
    if (!IsEqualIID(iid, kEvents)) return CONNECT_E_NOCONNECTION;
    *out = this;
    AddRef();
    return S_OK;
  }
  // IConnectionPoint
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
    *iid = kEvents;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override {
    *out = this;
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    if (s_.failAdvise || s_.sink) return CONNECT_E_ADVISELIMIT;
    if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&s_.sink))))
      return CONNECT_E_CANNOTCONNECT;
    *cookie = 7;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    if (cookie != 7 || !s_.sink) return CONNECT_E_NOCONNECTION;
    s_.sink->Release();
    s_.sink = nullptr;
    ++s_.unadvised;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

private:
  Kind kind_;
  Script& s_;
  ULONG refs_ = 1;
};

class Factory : public IClassFactory {
public:
  explicit Factory(Script& s) : s_(s) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }   // lives on the test's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    *out = nullptr;
    s_.created.push_back(iid);
    if (outer) return CLASS_E_NOAGGREGATION;
    if (s_.failCreate) return E_OUTOFMEMORY;
    Fake* control = new Fake(Fake::Control, s_);
    HRESULT hr = control->QueryInterface(iid, out);
    control->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
  Script& s_;
};

// The stand-in, registered for the Agent class while the object lives.
class StandIn {
public:
  StandIn() : factory_(script) {
    HRESULT hr = CoRegisterClassObject(kAgentClass, &factory_, CLSCTX_INPROC_SERVER,
                                       REGCLS_MULTIPLEUSE, &cookie_);
    EXPECT_EQ(hr, S_OK);
  }
  ~StandIn() { CoRevokeClassObject(cookie_); }

  // The control tells its receiver that the user chose another default character.
  void defaultCharacterChange() {
    ASSERT_NE(script.sink, nullptr) << "nobody listens to the control's events";
    VARIANT guid;
    VariantInit(&guid);
    guid.vt = VT_BSTR;
    guid.bstrVal = SysAllocString(L"{00000000-0000-0000-0000-000000000001}");
    DISPPARAMS p{&guid, nullptr, 1, 0};
    script.sink->Invoke(30, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &p, nullptr, nullptr,
                        nullptr);
    VariantClear(&guid);
  }

  Script script;

private:
  Factory factory_;
  DWORD cookie_ = 0;
};

// The corner the character must land on, for a character of w x h.
std::string moveToCorner(RECT desk, int w, int h) {
  return "MoveTo(" + std::to_string(desk.right - w) + "," + std::to_string(desk.bottom - h) + ",1)";
}

RECT screenRect() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// A desktop shell window as Explorer makes it: "Program Manager" holding the
// view of the desktop's items.
class FakeDesktop {
public:
  FakeDesktop() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SHELLDLL_DefView";
    RegisterClassA(&wc);
    wc.lpszClassName = "QnTestProgman";
    RegisterClassA(&wc);
    shell = CreateWindowExA(0, "QnTestProgman", "Program Manager", WS_POPUP, 20, 30, 700, 600,
                            nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    view = CreateWindowExA(0, "SHELLDLL_DefView", "", WS_CHILD, 15, 25, 600, 500, shell, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  }
  ~FakeDesktop() { DestroyWindow(shell); }
  HWND shell, view;
};

}  // namespace

TEST(GreetingAgent, NoAgentHereWithoutTheStandIn) {
  // The test prefix has no Microsoft Agent: what the real program meets.
  IDispatch* d = nullptr;
  EXPECT_EQ(CoCreateInstance(kAgentClass, nullptr, CLSCTX_ALL, IID_IDispatch,
                             reinterpret_cast<void**>(&d)),
            REGDB_E_CLASSNOTREG);
  ASSERT_EQ(FindWindowA(nullptr, "Program Manager"), nullptr)
      << "the tests expect no desktop shell window of their own";
}

TEST(GreetingAgent, BuildingTheMainWindowLoadsPlacesAndShowsTheCharacter) {
  StandIn agent;
  auto form = std::make_unique<qn::TClassMainForm_4F21E3C>();
  const Script& s = agent.script;

  ASSERT_FALSE(s.created.empty());
  EXPECT_TRUE(IsEqualIID(s.created.front(), kCtlEx)) << "the control is asked for IAgentCtlEx";
  EXPECT_NE(s.sink, nullptr) << "the event handler is attached";
  const std::string corner = moveToCorner(screenRect(), 96, 128);
  const std::vector<std::string> expected = {
      "Load(character,empty)",
      "Item(character)", "Height", "Width", corner,   // placed inside the set-up block
      "Item(character)", "Show(false)",
      "Item(character)", "Height", "Width", corner,   // and placed again
  };
  EXPECT_EQ(s.names(), expected);
  EXPECT_EQ(corner, "MoveTo(928,640,1)");

  // Nothing is thought or hidden before the message loop delivers the ticks.
  EXPECT_EQ(s.count("Hide(false)"), 0);

  // The component lets go of the control at the end: receiver detached, every
  // object released.
  form.reset();
  EXPECT_EQ(s.unadvised, 1);
  EXPECT_EQ(s.sink, nullptr);
  EXPECT_EQ(s.liveObjects, 0);
}

TEST(GreetingAgent, ThinksEveryTwoSecondsAndHidesEveryFive) {
  StandIn agent;
  const Script& s = agent.script;
  // The timers start somewhere inside the construction.
  DWORD building = GetTickCount();
  auto form = std::make_unique<qn::TClassMainForm_4F21E3C>();
  DWORD built = GetTickCount();
  // The about window open meanwhile changes nothing for the timers.
  form->about().Do_Visible();
  ASSERT_TRUE(qt::waitFor([&] { return s.count("Hide(false)") >= 2; }, 20000));

  std::vector<DWORD> thinks = s.times("Think(");
  std::vector<DWORD> hides = s.times("Hide(");
  ASSERT_GE(thinks.size(), 4u);
  // The first ticks count from the start: never early, late by a busy
  // machine's share. Between ticks a late one shortens the next gap.
  auto first = [&](DWORD at, int want) {
    return int(at - building) >= want - 30 && int(at - built) <= want + 1200;
  };
  auto gap = [](DWORD got, int want) { return int(got) >= want - 400 && int(got) <= want + 1200; };
  EXPECT_PRED2(first, thinks[0], 2000);
  EXPECT_PRED2(first, hides[0], 5000);
  for (size_t i = 1; i < thinks.size(); ++i) EXPECT_PRED2(gap, thinks[i] - thinks[i - 1], 2000);
  EXPECT_PRED2(gap, hides[1] - hides[0], 5000);

  for (const Call& c : s.calls) {
    if (c.what.rfind("Think(", 0) == 0) {
      EXPECT_EQ(c.what, std::string("Think(") + qn::GreetingAgent::kPhrase + ")");
    }
  }
  // The phrase arrives in Unicode with its em dash.
  EXPECT_EQ(s.lastThought, kPhraseW);
  // Every request goes to the character by its identifier, none is a show.
  EXPECT_EQ(s.count("Show(false)"), 1);
}

TEST(GreetingAgent, DefaultCharacterChangeReloadsShowsAndPlacesOnTheShellView) {
  StandIn agent;
  Script& s = agent.script;
  auto form = std::make_unique<qn::TClassMainForm_4F21E3C>();
  s.calls.clear();

  // Meanwhile the desktop got a shell: the character now goes to its view's corner.
  FakeDesktop desktop;
  RECT view = qt::windowRect(desktop.view);
  ASSERT_EQ(view.right, 20 + 15 + 600);
  s.height = 70;
  s.width = 50;
  agent.defaultCharacterChange();
  const std::vector<std::string> expected = {
      "Unload(character)", "Load(character,empty)",
      "Item(character)", "Show(false)",
      "Item(character)", "Height", "Width", moveToCorner(view, 50, 70),
  };
  EXPECT_EQ(s.names(), expected);
}

TEST(GreetingAgent, AFailedLoadIsAbsorbedAndALaterDefaultCharacterStillComes) {
  StandIn agent;
  Script& s = agent.script;
  s.failLoad = true;
  auto form = std::make_unique<qn::TClassMainForm_4F21E3C>();
  // The block ends at Load; show and the second placing find no character.
  EXPECT_EQ(s.names(), (std::vector<std::string>{"Load(character,empty)", "Item(character)",
                                                 "Item(character)"}));

  // The timers go on asking for the character; the window goes on working.
  ASSERT_TRUE(qt::waitFor([&] { return s.times("Item(").size() >= 5; }, 20000));
  EXPECT_EQ(s.count("Think(" + std::string(qn::GreetingAgent::kPhrase) + ")"), 0);
  HWND w = form->form().hwnd();
  DWORD_PTR answer = 0;
  EXPECT_TRUE(IsWindow(w));
  EXPECT_TRUE(SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));

  // Once the user picks a default character, it loads and shows after all,
  // although there was nothing to unload.
  s.failLoad = false;
  s.calls.clear();
  agent.defaultCharacterChange();
  std::vector<std::string> names = s.names();
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "Unload(character)");
  EXPECT_EQ(names[1], "Load(character,empty)");
  EXPECT_EQ(names[3], "Show(false)");
  EXPECT_EQ(names.back(), moveToCorner(screenRect(), 96, 128));
}

// Failures at other steps, on the component itself.
TEST(AgentCharacter, EveryRefusalIsAbsorbed) {
  struct Case {
    const char* name;
    void (*arrange)(Script&);
    std::vector<std::string> calls;  // during creation
  };
  const std::string corner = moveToCorner(screenRect(), 96, 128);
  const Case cases[] = {
      {"creation fails", [](Script& s) { s.failCreate = true; }, {}},
      // Set-up stops before Load; show and placing still try, and find nothing.
      {"events cannot be attached", [](Script& s) { s.failAdvise = true; },
       {"Item(character)", "Item(character)"}},
      {"height is no number", [](Script& s) { s.heightIsText = true; },
       {"Load(character,empty)", "Item(character)", "Height", "Item(character)", "Show(false)",
        "Item(character)", "Height"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandIn agent;
    c.arrange(agent.script);
    {
      qn::AgentCharacter character(qn::AgentSettings{});
      EXPECT_EQ(agent.script.names(), c.calls);
      agent.script.calls.clear();
      character.think(qn::Value("hm"));
      character.showOrHide(qn::Value());
      character.showOrHide(qn::Value(0));
    }
    EXPECT_EQ(agent.script.liveObjects, 0);
  }
}

TEST(AgentCharacter, ThinkAndShowOrHideFollowTheirValues) {
  StandIn agent;
  qn::AgentCharacter character(qn::AgentSettings{.character = "merlin"});
  Script& s = agent.script;
  EXPECT_EQ(s.names().front(), "Load(merlin,empty)");
  s.calls.clear();
  character.think(qn::Value(""));       // empty text: nothing
  character.think(qn::Value(12));
  character.showOrHide(qn::Value(0));   // only the integer 0 shows
  character.showOrHide(qn::Value(""));
  character.showOrHide(qn::Value("0"));
  character.showOrHide(qn::Value(1));
  EXPECT_EQ(s.names(), (std::vector<std::string>{
                           "Item(merlin)", "Think(12)", "Item(merlin)", "Show(false)",
                           "Item(merlin)", "Hide(false)", "Item(merlin)", "Hide(false)",
                           "Item(merlin)", "Hide(false)"}));
}

// ---- the real program --------------------------------------------------------

TEST(Program, StartsWithoutAgentAndWithoutAnyMessage) {
  // The pointer leaves the program's place first: left by an earlier test of
  // the display where a button comes up, it raises that button's hint, which
  // is a window of the program but no message.
  qt::mouseMove(0, 0);
  qt::Process p;
  HWND main = qt::startQuillane(p);
  ASSERT_NE(main, nullptr);
  // Past the first phrase and hide ticks, no other window of the program has
  // shown (no message box, no error) and it still runs.
  auto otherWindow = [&] {
    struct Args {
      DWORD pid;
      HWND main;
      HWND found;
    } a{p.pi.dwProcessId, main, nullptr};
    EnumWindows([](HWND w, LPARAM lp) -> BOOL {
      auto* a = reinterpret_cast<Args*>(lp);
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (pid == a->pid && w != a->main && IsWindowVisible(w)) {
        a->found = w;
        return FALSE;
      }
      return TRUE;
    }, reinterpret_cast<LPARAM>(&a));
    return a.found;
  };
  EXPECT_FALSE(qt::waitFor([&] { return otherWindow() != nullptr || !p.running(); }, 6500))
      << "window: " << qt::windowText(otherWindow());
  EXPECT_TRUE(p.running());
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(p.waitExit(30000), 0u);
}
