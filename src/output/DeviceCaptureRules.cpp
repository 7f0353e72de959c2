/*
 * Holds the capture dialog's decisions as functions without state of their own, and a list of
 * captured paths whose indexes mirror the dialog's thumbnail items. The functions can be called in
 * any order. The path list never touches the thumbnails itself: the caller removes the matching
 * items, through a callback or by the same index.
 */
#include "output/DeviceCaptureRules.h"

#include <algorithm>

#include "companions/include/DeviceImport_TLB.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

TCaptureControls CaptureControlStates(bool recording, Integer type, Integer source, bool hasItems) {
  // The source counts only for a TV device; one set to another input keeps its TV settings but
  // loses the channel controls.
  const bool tuner = type == devTypeTV && (source == atvSourceCable || source == atvSourceAntenna);
  TCaptureControls c;
  const bool idle = !recording;
  c.Device = c.Property = c.FileFormat = c.FormatSettings = c.OutputFolder = c.Import = c.Cancel = idle;
  c.ChannelBox = c.Previous = c.Next = tuner;
  c.TVSettings = type == devTypeTV;
  c.SelectAll = c.Delete = c.DeleteAll = idle && hasItems;
  return c;
}

UnicodeString RecordClockText(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // Hours are not wrapped at a day: 3725 seconds give 01:02:05 and 360000 give 100:00:00.
  return Format(u"%2.2d:%2.2d:%2.2d", {static_cast<Integer>(seconds / 3600), static_cast<Integer>(seconds / 60 % 60),
                                        static_cast<Integer>(seconds % 60)});
}

UnicodeString CaptureFileName(const UnicodeString& folder, TDateTime moment, const UnicodeString& extension) {
  return WideIncludeTrailingBackslash(folder) + FormatDateTime(u"yymmddhhnnsszzz", moment) + u"." + extension;
}

UnicodeString SnapshotExtension(int imageFormat) { return imageFormat == 0 ? u"bmp" : u"jpg"; }

std::vector<UnicodeString> CaptureFormatNames(Integer formats) {
  static constexpr struct {
    Integer Bit;
    const char16_t* Id;
  } kNames[] = {{fileFormatMPEG, u"INF_CaptureFormatMPEG"},
                {fileFormatDV, u"INF_CaptureFormatDV"},
                {fileFormatAVI, u"INF_CaptureFormatAVI"}};
  std::vector<UnicodeString> names;
  for (const auto& n : kNames)
    if (formats & n.Bit) names.push_back(GetLangString(n.Id));
  return names;
}

int TCapturedFiles::Add(const UnicodeString& path) {
  paths_.push_back(path);
  return Count() - 1;
}

void TCapturedFiles::Forget(int index) {
  if (index >= 0 && index < Count()) paths_.erase(paths_.begin() + index);
}

void TCapturedFiles::DeleteSelected(const std::vector<bool>& selected, const std::function<void(int)>& removeItem) {
  // Runs backwards so that an erase shifts only entries already handled: with 1 and 3 selected, 3
  // goes first and 1 keeps its index. The shorter of the two lengths bounds the loop.
  for (int i = std::min(Count(), static_cast<int>(selected.size())) - 1; i >= 0; --i) {
    if (!selected[static_cast<std::size_t>(i)]) continue;
    WideDeleteFile(paths_[static_cast<std::size_t>(i)]);
    paths_.erase(paths_.begin() + i);
    if (removeItem) removeItem(i);
  }
}

void TCapturedFiles::DeleteAll() {
  for (const UnicodeString& path : paths_) WideDeleteFile(path);
  paths_.clear();
}

std::vector<UnicodeString> TCapturedFiles::Checked(const std::vector<bool>& checked) const {
  std::vector<UnicodeString> out;
  // Entries beyond the end of checked count as unchecked.
  for (std::size_t i = 0; i < paths_.size() && i < checked.size(); ++i)
    if (checked[i]) out.push_back(paths_[i]);
  return out;
}
