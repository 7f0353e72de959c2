#pragma once
// Inside COMSupport.so: what the author object records before Build, and
// the build itself (the dvdauthor project written as XML in a private work
// folder, the tool run as a child process, its progress and errors read
// from its output lines). The module's log lines go to the callback the log
// object was given and to the companion log.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "companions/include/COMSupport_TLB.h"

namespace comsupport {

struct TAuthorSettings {
  Integer Standard = dvdStandardPAL;
  Integer Aspect = 2;  // 2: 4:3, 3: 16:9
  Integer AudioFormat = 2;
  Integer Channels = 2;
  Integer SampleRate = 48000;
  bool Loop = false;
  std::vector<std::string> Titles;  // movie files, in order
};

// What a build reports while it runs.
struct TAuthorProgress {
  std::function<void(Integer kind, Integer a, Integer b)> Report;
};

struct TAuthorResult {
  HRESULT Code = S_OK;
  std::string Detail;  // the missing tool's name or the failing tool's last error line
};

// Writes VIDEO_TS (and AUDIO_TS) below folder. A folder the build made is
// removed again when it fails; one that existed keeps what it held.
TAuthorResult BuildDVDFolder(const TAuthorSettings& settings, const std::string& folder, const TAuthorProgress& progress);

// Chapter marks every five minutes of a title of the given length
// ("0,0:05:00,0:10:00"); "0" for a title of five minutes or less.
inline std::string ChapterMarks(double seconds) {
  std::string marks = "0";
  for (int minute = 5; minute * 60 < seconds; minute += 5) {
    char mark[32];
    std::snprintf(mark, sizeof mark, ",%d:%02d:00", minute / 60, minute % 60);
    marks += mark;
  }
  return marks;
}

// A line for the log: to the log object's callback (when one is set) and
// the companion log.
void AuthorLog(const std::string& line);

}  // namespace comsupport
