#pragma once
// Inside TaviBurn.so: the libburn library's start, the media-type table, the
// DVD-Video image tool (genisoimage) and the burner objects.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "companions/include/TaviBurn_TLB.h"

namespace taviburn {

// libburn started once for the module; false when it cannot start.
bool StartLibburn();

// Media types (docs/formats/burn-media.md).
constexpr Integer kNoDisc = -1;
Integer MediaTypeOfProfile(int profile);
// Bit (type mod 32) for every kind this component writes.
Cardinal WritableMediaMask();
bool IsRewritable(Integer type);
// What a rewritable disc of the type holds once erased, when the drive cannot say.
std::int64_t NominalCapacity(Integer type);

// genisoimage's absolute path; empty when it is not installed.
std::string IsoToolPath();
// The arguments that make a DVD-Video image (ISO 9660 + UDF) of folder.
std::vector<std::string> IsoArguments(const std::string& folder, const std::string& label);
// "12.34% done, ..." -> 12; -1 for other lines.
int IsoProgressOfLine(const std::string& line);
// Keeps a line of the tool for the log, all but its progress (the last
// few dozen when it says very much).
void KeepToolLine(std::vector<std::string>& lines, const std::string& line);
// The kept lines as one line of the log: the tool's own words.
std::string ToolWords(const std::vector<std::string>& lines);
// The file below folder that a line of the tool says it leaves out of the
// image ("Symlink <path> ignored - continuing.", "... <path> - ignoring
// ..."): the tool follows no links, so such a file is not in the disc.
// Empty for other lines.
std::string LeftOutOfLine(const std::string& line, const std::string& folder);
// A folder as the tool is given it, so that the paths it prints begin with
// it and a "/": without trailing separators.
std::string ToolFolder(const std::string& folder);

// A burner of the libburn engine at a drive address.
HRESULT CreateBurner(const std::string& address, const std::string& name, IBurner** burner);

// A line for the program log (through the log module when it is loaded).
void Log(const std::string& text);

}  // namespace taviburn
