#include "app/panels/greeting_agent.h"

namespace qn {

GreetingAgent::GreetingAgent()
    : agent_(std::make_unique<AgentCharacter>(AgentSettings{.character = "character"})) {}

void GreetingAgent::start() {
  // Neither timer ever stops by itself.
  hideTimer_ = std::make_unique<Timer>(TimerSettings{.interval = kHideInterval, .autoStop = 0});
  phraseTimer_ = std::make_unique<Timer>(TimerSettings{.interval = kPhraseInterval, .autoStop = 0});

  // The hide timer calls show-or-hide with no value: hide.
  hideTimer_->onTimer.link([this](const Value&) { agent_->showOrHide(Value()); });
  // The phrase is a fixed value: whatever the tick carries, the phrase is thought.
  phraseTimer_->onTimer.link([this](const Value&) { agent_->think(Value(kPhrase)); });
}

}  // namespace qn
