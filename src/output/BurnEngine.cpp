// The burn engines (BurnEngine.h).
#include "output/BurnEngine.h"

#include "core/ComMgr.h"

namespace {

// Loads the burner component once for the whole program and answers which engines and burners it
// offers. CreateBurnEngineManager fills this shared pointer, and each default-built
// TBurnEngineManager takes its own reference to it, so creation has to come first. GetBurner then
// goes through that object's current engine to the burner asked for.
TComPtr<IBurnEngineManager> gManager;

}  // namespace

bool CreateBurnEngineManager() {
  // Dropped first, so a failed load leaves no manager from an earlier call.
  gManager = nullptr;
  TComPtr<IBurnEngineManager> manager;
  // Without the component there is no engine: the build says so when a
  // disc or an image is asked for.
  if (!CreateComObjectFromDll(CLSID_BurnEngineManager, u"TaviBurn.so", manager) || !manager) return false;
  gManager = manager;
  return SUCCEEDED(gManager->Initialize());
}

void ReleaseBurnEngineManager() { gManager = nullptr; }

// The pointer is borrowed: no reference is added for the caller.
IBurnEngineManager* GlobalBurnEngineManager() { return gManager.Get(); }

TBurnEngineManager::TBurnEngineManager() : TBurnEngineManager(TComPtr<IBurnEngineManager>(gManager)) {}

TBurnEngineManager::TBurnEngineManager(TComPtr<IBurnEngineManager> manager) : manager_(std::move(manager)) {
  if (manager_) current_ = GetEngine(0);
}

Integer TBurnEngineManager::GetEngineCount() const {
  Integer count = 0;
  if (!manager_ || FAILED(manager_->GetEngineCount(&count))) return 0;
  return count;
}

TComPtr<IBurnEngine> TBurnEngineManager::GetEngine(Integer index) const {
  TComPtr<IBurnEngine> engine;
  if (manager_) manager_->GetEngine(index, engine.Put());
  return engine;
}

UnicodeString TBurnEngineManager::GetEngineName(Integer index) const {
  WideString name;
  if (TComPtr<IBurnEngine> engine = GetEngine(index)) engine->GetName(&name);
  return name;
}

Integer TBurnEngineManager::GetCurrentEngineIndex() const {
  if (!current_) return -1;
  const Integer count = GetEngineCount();
  // Engines are matched by interface pointer, not by name; a failed count reads as 0, which gives
  // -1.
  for (Integer i = 0; i < count; ++i)
    if (GetEngine(i).Get() == current_.Get()) return i;
  return -1;
}

Integer TBurnEngineManager::GetBurnerCount(IBurnEngine* engine) const {
  Integer count = 0;
  if (!engine || FAILED(engine->GetBurnerCount(&count))) return 0;
  return count;
}

bool HasBurner(const TBurnEngineManager& /*manager*/, IBurnEngine* engine) {
  Integer count = 0;
  return engine && SUCCEEDED(engine->GetBurnerCount(&count)) && count != 0;
}

bool GetBurner(const TBurnEngineManager& manager, Integer index, TComPtr<IBurner>& burner) {
  // Cleared before any check, so a false result never leaves the caller's earlier burner in place.
  burner = nullptr;
  TComPtr<IBurnEngine> engine = manager.CurrentEngine();
  return engine && SUCCEEDED(engine->GetBurner(index, burner.Put())) && burner;
}

bool IsWriteOnceMedia(Integer type) {
  switch (type) {
    // CheckDisc refuses these types when they hold data: a used disc of type 4 is turned down,
    // while type 2 falls to default.
    case 1: case 4: case 6: case 8: case 9: case 15: return true;
    default: return false;
  }
}
