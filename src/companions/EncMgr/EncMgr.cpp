// The encoder library: per container of the code table, the encoders of the
// table this build of FFmpeg has (avcodec_find_encoder_by_name) that the
// container's muxer accepts, in the layout of companions/include/EncMgr.h.
#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "mediatime/MuxerCodecs.h"
#include "companions/include/EncMgr.h"
#include "core/EncoderCodes.h"
#include "core/CompanionModule.h"

namespace {

// The records and the arrays of pointers the containers hand out; nothing
// moves once built.
struct TTable {
  std::vector<std::unique_ptr<TEncEncoderRecord>> Encoders;
  std::vector<std::unique_ptr<std::vector<TEncEncoderRecord*>>> Lists;
  std::vector<TEncContainerRecord> Containers;

  TEncEncoderRecord** List(std::vector<TEncEncoderRecord*> records) {
    Lists.push_back(std::make_unique<std::vector<TEncEncoderRecord*>>(std::move(records)));
    return Lists.back()->empty() ? nullptr : Lists.back()->data();
  }
};

std::unique_ptr<TTable> BuildTable() {
  auto table = std::make_unique<TTable>();
  // One record per encoder code this build has.
  std::vector<std::pair<const TEncoderCode*, TEncEncoderRecord*>> present;
  for (const TEncoderCode& e : EncoderCodes()) {
    if (!avcodec_find_encoder_by_name(e.Encoder)) continue;
    auto record = std::make_unique<TEncEncoderRecord>();
    *record = {};
    record->Code = e.Code;
    const UnicodeString name = e.Name;
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), EncMgrNameLength - 1), record->Name);
    present.push_back({&e, record.get()});
    table->Encoders.push_back(std::move(record));
  }
  for (const TContainerCode& c : ContainerCodes()) {
    std::vector<TEncEncoderRecord*> audio, video;
    for (const auto& [code, record] : present)
      if (media::MuxerAcceptsEncoder(c.Muxer, code->Encoder))
        (code->Kind == TEncoderKind::Audio ? audio : video).push_back(record);
    TEncContainerRecord r = {};
    r.Code = c.Code;
    r.AudioCount = Integer(audio.size());
    r.VideoCount = Integer(video.size());
    r.AudioEncoders = table->List(std::move(audio));
    r.VideoEncoders = table->List(std::move(video));
    table->Containers.push_back(r);
  }
  table->Containers.push_back(TEncContainerRecord{});  // code 0 ends the table
  return table;
}

std::mutex gLock;
// A plain pointer, not an owner with a destructor of its own: at program end
// the program's binding stops the library after this module's statics may
// already have gone (the module was loaded after the binding was made), so
// the table must not be freed by them first. Stop frees it.
TTable* gTable = nullptr;

}  // namespace

LUMIVO_COMPANION_EXPORT Integer EncMgrStart() noexcept {
  try {
    std::lock_guard<std::mutex> lock(gLock);
    if (!gTable) gTable = BuildTable().release();
    return 1;
  } catch (...) {
    return 0;
  }
}

LUMIVO_COMPANION_EXPORT void EncMgrStop() noexcept {
  std::lock_guard<std::mutex> lock(gLock);
  std::unique_ptr<TTable> table(std::exchange(gTable, nullptr));
}

LUMIVO_COMPANION_EXPORT const TEncContainerRecord* EncMgrGetEncoderTable() noexcept {
  std::lock_guard<std::mutex> lock(gLock);
  return gTable ? gTable->Containers.data() : nullptr;
}
