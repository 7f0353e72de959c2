#pragma once
// The burn engines as the create stage and the build see them: the
// program-wide manager of the burner component TaviBurn.so (made at start-up
// by the media layer, released at its end), and TBurnEngineManager, which
// remembers the current engine and answers which engines and burners exist.
// Without the component there is no engine and no burner. Main thread for
// the manager object; the build's worker uses the burners it is handed.
#include "companions/include/TaviBurn_TLB.h"
#include "platform/rtl/System.h"

// Makes the program-wide manager from TaviBurn.so and initialises it; true
// only when both succeed.
bool CreateBurnEngineManager();
void ReleaseBurnEngineManager();
// The program-wide manager; nil without the component.
IBurnEngineManager* GlobalBurnEngineManager();

class TBurnEngineManager {
public:
  // The engine of index 0 becomes current when the manager exists.
  TBurnEngineManager();
  // Over another manager object (tools, tests); nil: none.
  explicit TBurnEngineManager(TComPtr<IBurnEngineManager> manager);

  IBurnEngineManager* Manager() const { return manager_.Get(); }
  Integer GetEngineCount() const;
  TComPtr<IBurnEngine> GetEngine(Integer index) const;
  UnicodeString GetEngineName(Integer index) const;
  // The index of the current engine in the manager's order; -1 when none.
  Integer GetCurrentEngineIndex() const;
  Integer GetBurnerCount(IBurnEngine* engine) const;
  TComPtr<IBurnEngine> CurrentEngine() const { return current_; }
  void SetCurrentEngine(TComPtr<IBurnEngine> engine) { current_ = std::move(engine); }

private:
  TComPtr<IBurnEngineManager> manager_;
  TComPtr<IBurnEngine> current_;
};

// The engine's burner count can be read and is not 0.
bool HasBurner(const TBurnEngineManager& manager, IBurnEngine* engine);
// The current engine's burner at index; false when there is none.
bool GetBurner(const TBurnEngineManager& manager, Integer index, TComPtr<IBurner>& burner);
// A media type of a disc that can be written once only (CD-R, DVD-R,
// DVD+R and their double layers, BD-R): one that holds data cannot be
// erased.
bool IsWriteOnceMedia(Integer type);
