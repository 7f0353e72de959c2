// The motion library: the program's pan-and-zoom presets, read from
// Resource/Motions.xml, by index and name; and the motion previews playing.
#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

#include "core/MotionPresets.h"
#include "companions/include/MotionMgrApi.h"
#include "core/CompanionModule.h"

namespace {
// Guards presets.
std::mutex lock;
std::vector<TMotionPreset> presets;

struct TPreview {
  int Cookie = 0;
  TMotionPreviewStop Stop = nullptr;
  void* Context = nullptr;
};
// Guards previews and lastCookie, apart from the presets' lock.
std::mutex previewLock;
std::vector<TPreview> previews;
int lastCookie = 0;
}  // namespace

LUMIVO_COMPANION_EXPORT HRESULT InitMotionMgr(const char16_t* presetsFile) {
  try {
    // The file is read before the lock is taken, so other calls don't wait for it. A null path or
    // a file without presets empties the list and fails; an exception while reading leaves the old
    // list.
    std::vector<TMotionPreset> read = presetsFile ? ReadMotionPresets(presetsFile) : std::vector<TMotionPreset>();
    std::lock_guard<std::mutex> guard(lock);
    presets = std::move(read);
    return presets.empty() ? E_FAIL : S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

LUMIVO_COMPANION_EXPORT HRESULT DeInitMotionMgr() {
  std::lock_guard<std::mutex> guard(lock);
  presets.clear();
  return S_OK;
}

LUMIVO_COMPANION_EXPORT int GetDefaultMotionCount() {
  std::lock_guard<std::mutex> guard(lock);
  return static_cast<int>(presets.size());
}

LUMIVO_COMPANION_EXPORT HRESULT GetDefaultMotionName(int index, char16_t* buffer, int size) {
  std::lock_guard<std::mutex> guard(lock);
  if (!buffer || size < 1 || index < 0 || index >= static_cast<int>(presets.size())) return E_INVALIDARG;
  const UnicodeString& name = presets[static_cast<size_t>(index)].Name;
  // One place is kept for the ending null: a size of 5 turns "Zoom in" into "Zoom".
  const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
  std::copy_n(name.data(), n, buffer);
  buffer[n] = u'\0';
  return S_OK;
}

LUMIVO_COMPANION_EXPORT int RegisterMotionPreview(TMotionPreviewStop stop, void* context) {
  if (!stop) return 0;
  try {
    std::lock_guard<std::mutex> guard(previewLock);
    // Starting over avoids overflow and keeps cookies above 0, which stands for failure.
    if (lastCookie == std::numeric_limits<int>::max()) lastCookie = 0;
    previews.push_back({++lastCookie, stop, context});
    return lastCookie;
  } catch (...) {
    return 0;
  }
}

LUMIVO_COMPANION_EXPORT void UnregisterMotionPreview(int cookie) {
  std::lock_guard<std::mutex> guard(previewLock);
  // An unknown cookie, or one StopMotion has already taken out, changes nothing.
  std::erase_if(previews, [cookie](const TPreview& p) { return p.Cookie == cookie; });
}

LUMIVO_COMPANION_EXPORT void StopMotion() {
  // Taken out first: a stop function may register or unregister again.
  std::vector<TPreview> stopping;
  {
    std::lock_guard<std::mutex> guard(previewLock);
    stopping.swap(previews);
  }
  // Called without the lock, which is not recursive. Unregistering during this loop doesn't reach
  // the copy, so that preview's stop function is still called.
  for (const TPreview& p : stopping) p.Stop(p.Context);
}
