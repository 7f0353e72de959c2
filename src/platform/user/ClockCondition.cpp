#include "platform/user/ClockCondition.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "platform/user/Messages.h"

namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_set<TClockCondition*> conditions;
};

// Never destroyed: conditions may be freed by static destructors at exit.
Registry& Reg() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

TClockCondition::TClockCondition() {
  std::lock_guard lock(Reg().mutex);
  Reg().conditions.insert(this);
}

TClockCondition::~TClockCondition() {
  std::lock_guard lock(Reg().mutex);
  Reg().conditions.erase(this);
}

Int64 TClockCondition::ClockNowMs() { return MessageClock().NowMs(); }

void TClockCondition::WaitFor(std::unique_lock<std::mutex>& lock, Int64 ms) {
  cond_.wait_for(lock, std::chrono::milliseconds(std::min<Int64>(ms, Int64(1) << 30)));
}

void NotifyClockConditions() {
  // The registry's lock is held throughout, so no condition goes meanwhile;
  // a condition's owner never takes the registry's lock while it holds the
  // condition's mutex (registration happens outside every wait).
  std::lock_guard lock(Reg().mutex);
  for (TClockCondition* c : Reg().conditions) {
    { std::lock_guard held(c->Mutex()); }  // a waiter is either waiting or will read the new time
    c->NotifyAll();
  }
}
