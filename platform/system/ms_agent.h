// The Microsoft Agent character: the Agent control driven through COM
// automation. Agent is an optional part of Windows; when it is missing, or any
// request fails, the component stays quiet and the program goes on.
#pragma once
#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>

#include <string>

#include "platform/handles.h"
#include "platform/points.h"

namespace qn {

// The Agent control's published identifiers.
extern const CLSID kAgentControlClass;   // the Agent control object
extern const IID kAgentControlEx;        // IAgentCtlEx, its automation interface
extern const IID kAgentEvents;           // its event interface
constexpr DISPID kDefaultCharacterChange = 30;

struct AgentSettings {
  std::string character = "character";  // the identifier the character is loaded under
};

class AgentEventSink;

class AgentCharacter {
public:
  // Creates the control, loads the user's default character under the
  // identifier, places it at the desktop's bottom-right corner and shows it.
  explicit AgentCharacter(const AgentSettings& s);
  ~AgentCharacter();
  AgentCharacter(const AgentCharacter&) = delete;
  AgentCharacter& operator=(const AgentCharacter&) = delete;

  // Think(text) when the text is not empty.
  void think(const Value& text);
  // The integer 0 shows the character; any other value, or none, hides it.
  void showOrHide(const Value& v);

  bool hasControl() const { return bool(control_); }

private:
  friend class AgentEventSink;
  // The user picked another default character: load it afresh.
  void onDefaultCharacterChange();
  // Characters, and the character in it (Characters.Item); a refusal throws.
  void characters(ComPtr<IDispatch>& out) const;
  void character(ComPtr<IDispatch>& out) const;
  void place();
  void show(bool visible);

  AgentSettings settings_;
  ComPtr<IDispatch> control_;
  AgentEventSink* sink_ = nullptr;
  DWORD cookie_ = 0;
  ComPtr<IConnectionPoint> point_;
};

}  // namespace qn
