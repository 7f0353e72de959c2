#pragma once
// The capture dialog's rules that need no window: which controls a state
// enables, the record clock's text, the names of new recordings and
// snapshots, the file formats a device offers, and the captured files kept
// parallel to the dialog's thumbnail list.
//
// Main thread. TCapturedFiles owns only its paths; the files on disk are
// the user's and stay after the dialog closes, except those the user
// deletes through it.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/rtl/System.h"

// Enabled states of the capture dialog's controls.
struct TCaptureControls {
  bool Device = false;          // the device box
  bool Property = false;
  bool ChannelBox = false;
  bool TVSettings = false;
  bool FileFormat = false;      // the format box
  bool FormatSettings = false;  // the record settings button
  bool OutputFolder = false;
  bool Import = false;
  bool Cancel = false;
  bool Previous = false;
  bool Next = false;
  bool SelectAll = false;
  bool Delete = false;
  bool DeleteAll = false;

  bool operator==(const TCaptureControls&) const = default;
};

// The controls for a device of type (devType*) on source (atvSource*,
// meaningful for tuners): recording locks all but the channel controls of a
// tuner; channel controls need a tuner source, TV settings a TV device; the
// list buttons need items and no recording.
TCaptureControls CaptureControlStates(bool recording, Integer type, Integer source, bool hasItems);

// The record clock: "hh:mm:ss", hours growing past two digits.
UnicodeString RecordClockText(std::int64_t seconds);

// A new capture's path: folder (a trailing "/" added when missing), the
// moment as year to milliseconds ("yymmddhhnnsszzz"), "." and extension.
UnicodeString CaptureFileName(const UnicodeString& folder, TDateTime moment, const UnicodeString& extension);

// The snapshot extension of the image box's entry: 0 Bitmap, 1 JPEG.
UnicodeString SnapshotExtension(int imageFormat);

// The names of the file formats set in GetFileFormats's bits, in bit
// order, from the language file.
std::vector<UnicodeString> CaptureFormatNames(Integer formats);

// The captured files, entry n the file of the list's item n.
class TCapturedFiles {
public:
  int Count() const { return static_cast<int>(paths_.size()); }
  const UnicodeString& Path(int index) const { return paths_[static_cast<std::size_t>(index)]; }
  // Appends; the new entry's index.
  int Add(const UnicodeString& path);
  // Forgets entry index, leaving its file (a recording that never started).
  void Forget(int index);
  // Deletes, from the last to the first, the files of the selected entries
  // (selected[n] for entry n) and the entries; removeItem(n) drops item n
  // of the list at the same time, so both stay parallel.
  void DeleteSelected(const std::vector<bool>& selected, const std::function<void(int)>& removeItem);
  // Deletes every entry's file and forgets them all.
  void DeleteAll();
  // The paths of the checked entries (checked[n] for entry n), in list order.
  std::vector<UnicodeString> Checked(const std::vector<bool>& checked) const;

private:
  std::vector<UnicodeString> paths_;
};
