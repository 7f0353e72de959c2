#include "gdiplus/FileRefusals.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace {

constexpr std::size_t kKept = 512;

struct TRefusals {
  std::mutex mutex;
  std::map<std::u16string, GpStatus> status;
  std::deque<std::u16string> order;  // the files of status, oldest first
};

TRefusals& Refusals() {
  static TRefusals refusals;
  return refusals;
}

}  // namespace

GpStatus GdipLastFileRefusal(const char16_t* filename) {
  if (!filename) return InvalidParameter;
  TRefusals& r = Refusals();
  const std::lock_guard<std::mutex> lock(r.mutex);
  const auto found = r.status.find(filename);
  return found == r.status.end() ? Ok : found->second;
}

namespace gdip {

void NoteFileRead(const std::u16string& file, GpStatus status, bool pixelsDecoded) {
  if (file.empty() || status == Aborted || status == NotImplemented) return;
  if (status == Ok && !pixelsDecoded) return;
  TRefusals& r = Refusals();
  const std::lock_guard<std::mutex> lock(r.mutex);
  if (status == Ok) {
    if (r.status.erase(file)) r.order.erase(std::find(r.order.begin(), r.order.end(), file));
    return;
  }
  if (r.status.insert_or_assign(file, status).second) r.order.push_back(file);
  while (r.order.size() > kKept) {
    r.status.erase(r.order.front());
    r.order.pop_front();
  }
}

}  // namespace gdip
