#include "gdiplus/FileRefusals.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace {

constexpr std::size_t kKept = 512;

struct TRefusals {
  std::mutex mutex;
  struct TRefusal {
    GpStatus Status;
    TFileIdentity Identity;  // the file's when the read failed
  };
  std::map<std::u16string, TRefusal> status;
  std::deque<std::u16string> order;  // the files of status, oldest first
};

TRefusals& Refusals() {
  static TRefusals refusals;
  return refusals;
}

}  // namespace

GpStatus GdipLastFileRefusal(const char16_t* filename) {
  if (!filename) return InvalidParameter;
  // Asked outside the lock: the refusals of other files are not held up
  // by the file system.
  const std::u16string file(filename);
  const TFileIdentity now = FileIdentityOf(file);
  TRefusals& r = Refusals();
  const std::lock_guard<std::mutex> lock(r.mutex);
  const auto found = r.status.find(file);
  if (found == r.status.end()) return Ok;
  if (found->second.Identity == now) return found->second.Status;
  // Written again since: what its read met is not what it holds.
  r.status.erase(found);
  r.order.erase(std::find(r.order.begin(), r.order.end(), file));
  return Ok;
}

namespace gdip {

void NoteFileRead(const std::u16string& file, const TFileIdentity& identity, GpStatus status, bool pixelsDecoded) {
  if (file.empty() || status == Aborted || status == NotImplemented) return;
  if (status == Ok && !pixelsDecoded) return;
  TRefusals& r = Refusals();
  const std::lock_guard<std::mutex> lock(r.mutex);
  if (status == Ok) {
    if (r.status.erase(file)) r.order.erase(std::find(r.order.begin(), r.order.end(), file));
    return;
  }
  if (r.status.insert_or_assign(file, TRefusals::TRefusal{status, identity}).second) r.order.push_back(file);
  while (r.order.size() > kKept) {
    r.status.erase(r.order.front());
    r.order.pop_front();
  }
}

}  // namespace gdip
