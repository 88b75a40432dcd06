#include "platform/system/ms_agent.h"

#include <algorithm>
#include <vector>

#include "platform/system_library.h"
#include "platform/wide_text.h"

namespace qn {

const CLSID kAgentControlClass = {
    0xD45FD31B, 0x5C6E, 0x11D1, {0x9E, 0xC1, 0x00, 0xC0, 0x4F, 0xD7, 0x08, 0x1F}};
const IID kAgentControlEx = {
    0x8563FF20, 0x8ECC, 0x11D1, {0xB9, 0xB4, 0x00, 0xC0, 0x4F, 0xD9, 0x75, 0x75}};
const IID kAgentEvents = {
    0xF5BE8BD4, 0x7DE6, 0x11D0, {0x91, 0xFE, 0x00, 0xC0, 0x4F, 0xD7, 0x01, 0xA5}};

namespace {

// A request the control refused. It never leaves this file: every operation
// of the component catches it and drops the rest of what it was doing.
struct Refused {};

// The automation helpers of oleaut32, looked up on first use: without Agent
// (most systems) the program never needs that DLL, so it is not loaded at start.
struct OleAut {
  decltype(&SysAllocStringLen) allocString =
      systemFunction<decltype(&SysAllocStringLen)>("oleaut32.dll", "SysAllocStringLen");
  decltype(&SysFreeString) freeString =
      systemFunction<decltype(&SysFreeString)>("oleaut32.dll", "SysFreeString");
  decltype(&VariantClear) clear = systemFunction<decltype(&VariantClear)>("oleaut32.dll", "VariantClear");
  decltype(&VariantChangeType) changeType =
      systemFunction<decltype(&VariantChangeType)>("oleaut32.dll", "VariantChangeType");
};
const OleAut& oleAut() {
  static const OleAut functions;
  return functions;
}

void freeString(BSTR b) {
  if (b && oleAut().freeString) oleAut().freeString(b);
}

void clearVariant(VARIANT* v) {
  if (oleAut().clear) oleAut().clear(v);
  v->vt = VT_EMPTY;
}

BSTR toBstr(const std::string& s) {
  if (!oleAut().allocString) throw Refused{};
  const std::wstring w = wide(s);
  BSTR b = oleAut().allocString(w.data(), UINT(w.size()));
  if (!b) throw Refused{};
  return b;
}

class Variant {
public:
  Variant() { v_.vt = VT_EMPTY; }
  ~Variant() { clearVariant(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* get() { return &v_; }

private:
  VARIANT v_{};
};

// The arguments of one automation call, in the order the method lists them.
class Args {
public:
  Args() = default;
  ~Args() {
    for (VARIANT& v : list_) clearVariant(&v);
  }
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;

  Args& text(const std::string& s) {
    VARIANT& v = add();
    v.vt = VT_BSTR;
    v.bstrVal = toBstr(s);
    return *this;
  }
  Args& flag(bool b) {
    VARIANT& v = add();
    v.vt = VT_BOOL;
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return *this;
  }
  Args& small(int n) {
    VARIANT& v = add();
    v.vt = VT_I2;
    v.iVal = SHORT(std::clamp(n, -32768, 32767));
    return *this;
  }
  Args& number(int n) {
    VARIANT& v = add();
    v.vt = VT_I4;
    v.lVal = n;
    return *this;
  }
  Args& empty() {
    add();
    return *this;
  }

  // Automation takes the last argument first.
  DISPPARAMS params() {
    ordered_.assign(list_.rbegin(), list_.rend());
    return DISPPARAMS{ordered_.empty() ? nullptr : ordered_.data(), nullptr, UINT(ordered_.size()), 0};
  }

private:
  VARIANT& add() {
    list_.emplace_back();
    list_.back().vt = VT_EMPTY;
    return list_.back();
  }
  std::vector<VARIANT> list_;
  std::vector<VARIANT> ordered_;  // shallow copies of list_, owned there
};

// Calls a method or reads a property by name; a refusal throws.
void invoke(IDispatch* obj, const wchar_t* name, WORD flags, Args& args, VARIANT* result) {
  if (!obj) throw Refused{};
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR n = const_cast<LPOLESTR>(name);
  if (FAILED(obj->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id))) throw Refused{};
  DISPPARAMS dp = args.params();
  EXCEPINFO ei{};
  UINT argErr = 0;
  HRESULT hr = obj->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &dp, result, &ei, &argErr);
  if (hr == DISP_E_EXCEPTION && ei.pfnDeferredFillIn) ei.pfnDeferredFillIn(&ei);
  freeString(ei.bstrSource);
  freeString(ei.bstrDescription);
  freeString(ei.bstrHelpFile);
  if (FAILED(hr)) throw Refused{};
}

// A call whose answer (a request object, for most of Agent's methods) is dropped.
void call(IDispatch* obj, const wchar_t* name, Args& args) {
  Variant dropped;
  invoke(obj, name, DISPATCH_METHOD, args, dropped.get());
}

// A call that answers an object.
void object(ComPtr<IDispatch>& out, IDispatch* obj, const wchar_t* name, WORD flags, Args& args) {
  Variant r;
  invoke(obj, name, flags, args, r.get());
  VARIANT* v = r.get();
  IUnknown* unk = nullptr;
  if (v->vt == VT_DISPATCH) unk = v->pdispVal;
  else if (v->vt == VT_UNKNOWN) unk = v->punkVal;
  if (!unk || FAILED(unk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out.put()))) ||
      !out)
    throw Refused{};
}

// A property read as an integer.
int number(IDispatch* obj, const wchar_t* name) {
  Variant r;
  Args none;
  invoke(obj, name, DISPATCH_PROPERTYGET, none, r.get());
  if (!oleAut().changeType || FAILED(oleAut().changeType(r.get(), r.get(), 0, VT_I4))) throw Refused{};
  return int(r.get()->lVal);
}

// The desktop as the character should see it: the shell's view of the desktop
// when there is one, else the whole primary screen.
RECT desktopRect() {
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (HWND shell = FindWindowA(nullptr, "Program Manager")) {
    if (HWND view = FindWindowExA(shell, nullptr, "SHELLDLL_DefView", nullptr)) {
      RECT v;
      if (GetWindowRect(view, &v)) r = v;
    }
  }
  return r;
}

// Runs one step; a refusal, or anything else thrown, ends only that step.
template <typename F>
void guarded(F&& step) {
  try {
    step();
  } catch (...) {
  }
}

}  // namespace

// Receives the control's events; only the change of the default character matters.
class AgentEventSink : public IDispatch {
public:
  explicit AgentEventSink(AgentCharacter* owner) : owner_(owner) {}
  virtual ~AgentEventSink() = default;
  void detach() { owner_ = nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, kAgentEvents)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return ULONG(n);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*,
                                   EXCEPINFO*, UINT*) override {
    // No exception may cross back into the control.
    if (id == kDefaultCharacterChange && owner_) guarded([&] { owner_->onDefaultCharacterChange(); });
    return S_OK;
  }

private:
  AgentCharacter* owner_;
  LONG refs_ = 1;
};

void AgentCharacter::characters(ComPtr<IDispatch>& out) const {
  Args none;
  object(out, control_.get(), L"Characters", DISPATCH_PROPERTYGET, none);
}

void AgentCharacter::character(ComPtr<IDispatch>& out) const {
  ComPtr<IDispatch> all;
  characters(all);
  object(out, all.get(), L"Item", DISPATCH_PROPERTYGET | DISPATCH_METHOD,
         Args().text(settings_.character));
}

AgentCharacter::AgentCharacter(const AgentSettings& s) : settings_(s) {
  // Set-up is one block: the first refusal skips the rest of it.
  guarded([&] {
    // The control is an in-process ActiveX control. Asking for a local server
    // as well sends COM to the service manager for one whenever Agent is
    // missing, which made every start under Wine some 50 ms slower.
    if (FAILED(CoCreateInstance(kAgentControlClass, nullptr, CLSCTX_INPROC_SERVER,
                                kAgentControlEx, reinterpret_cast<void**>(control_.put()))) ||
        !control_)
      throw Refused{};
    ComPtr<IConnectionPointContainer> points;
    if (FAILED(control_->QueryInterface(IID_IConnectionPointContainer,
                                        reinterpret_cast<void**>(points.put()))) ||
        !points || FAILED(points->FindConnectionPoint(kAgentEvents, point_.put())) || !point_)
      throw Refused{};
    sink_ = new AgentEventSink(this);
    if (FAILED(point_->Advise(sink_, &cookie_))) {
      cookie_ = 0;
      throw Refused{};
    }
    ComPtr<IDispatch> all;
    characters(all);
    call(all.get(), L"Load", Args().text(settings_.character).empty());
    place();
  });
  guarded([&] { show(true); });
  guarded([&] { place(); });
}

AgentCharacter::~AgentCharacter() {
  if (point_ && cookie_) point_->Unadvise(cookie_);
  if (sink_) {
    sink_->detach();
    sink_->Release();
  }
}

void AgentCharacter::think(const Value& text) {
  std::string t = text.toText();
  if (!control_ || t.empty()) return;
  guarded([&] {
    ComPtr<IDispatch> one;
    character(one);
    call(one.get(), L"Think", Args().text(t));
  });
}

void AgentCharacter::showOrHide(const Value& v) {
  guarded([&] { show(!v.isYes()); });
}

void AgentCharacter::show(bool visible) {
  if (!control_) return;
  ComPtr<IDispatch> one;
  character(one);
  call(one.get(), visible ? L"Show" : L"Hide", Args().flag(false));
}

void AgentCharacter::place() {
  if (!control_) return;
  ComPtr<IDispatch> one;
  character(one);
  RECT desk = desktopRect();
  int height = number(one.get(), L"Height");
  int width = number(one.get(), L"Width");
  // The character's bottom-right corner on the desktop's.
  call(one.get(), L"MoveTo",
       Args().small(desk.right - width).small(desk.bottom - height).number(1));
}

void AgentCharacter::onDefaultCharacterChange() {
  if (!control_) return;
  // Each step on its own: a character that never loaded cannot be unloaded,
  // yet the new default one should still come.
  guarded([&] {
    ComPtr<IDispatch> all;
    characters(all);
    call(all.get(), L"Unload", Args().text(settings_.character));
  });
  guarded([&] {
    ComPtr<IDispatch> all;
    characters(all);
    call(all.get(), L"Load", Args().text(settings_.character).empty());
  });
  guarded([&] { show(true); });
  guarded([&] { place(); });
}

}  // namespace qn
