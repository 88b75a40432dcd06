// The greeting of the main window: the user's default Microsoft Agent character
// appears at the desktop's bottom-right, thinks a phrase about the program
// every two seconds and is told to hide every five. Without Agent nothing shows.
#pragma once
#include <memory>

#include "platform/system/ms_agent.h"
#include "platform/timer.h"

namespace qn {

class GreetingAgent {
public:
  // Making the agent component already loads, places and shows the character.
  GreetingAgent();
  // The phrase and the two timers; their ticks come once the message loop runs.
  void start();

  static constexpr const char* kPhrase = "Quillane — это просто ништяк какой-то!";
  static constexpr int kPhraseInterval = 2000;
  static constexpr int kHideInterval = 5000;

private:
  std::unique_ptr<AgentCharacter> agent_;
  std::unique_ptr<Timer> hideTimer_;
  std::unique_ptr<Timer> phraseTimer_;
};

}  // namespace qn
