#pragma once
// Inside DeviceImport.so: the titles of a DVD-Video disc (read with
// libdvdread) and their remux into MPEG program streams (libavformat,
// packets copied unchanged). A title's cells are read in program-chain order;
// each cell's time stamps are moved on so that the file's run on without a
// jump. Everything here runs on the calling thread; the handles live within
// one call.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"

namespace deviceimport {

struct TDiscCell {
  std::uint32_t first = 0, last = 0;  // sectors of the title set's VOBs
};

struct TDiscTitle {
  int number = 0;  // 1-based, on the disc
  int titleSet = 0;
  std::vector<TDiscCell> cells;
  std::int64_t duration = 0;  // 100 ns
  std::int64_t bytes = 0;
};

// Whether folder (a drive's folder) holds a DVD-Video's VIDEO_TS folder;
// videoTs gets its path as found (its case kept).
bool IsDvdFolder(const std::string& folder, std::string& videoTs);
// Whether dir is a DVD-Video's VIDEO_TS folder (named so, holding VIDEO_TS.IFO).
bool IsVideoTsFolder(const std::string& dir);
// The titles of the disc in folder (the folder holding VIDEO_TS); empty when
// it cannot be read.
std::vector<TDiscTitle> ReadDiscTitles(const std::string& folder);
// The path a title is listed by, and back: false when path names no title.
std::string TitlePath(const std::string& videoTs, int number);
bool ParseTitlePath(const std::string& path, std::string& folder, int& number);
// The disc's identity (hex), for its cache; empty when it cannot be read.
std::string DiscKey(const std::string& folder);

// Remuxes title of the disc in folder into target (written as target + ".part"
// and renamed). limit > 0 stops after that much of the title (100 ns).
// progress gets percents and returns false to cancel. S_OK, E_ABORT when
// cancelled, else a failure; no file is left unless S_OK.
HRESULT RemuxDiscTitle(const std::string& folder, const TDiscTitle& title, const std::string& target,
                       std::int64_t limit, const std::function<bool(int)>& progress);

}  // namespace deviceimport
