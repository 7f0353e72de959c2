/*
 * Stands in for the resource page host, so that code under test can run without the program's own
 * host. A test sets the answer fields before it acts and reads the counters and vectors
 * afterwards; plain queries leave no record. Two calls also change later answers: a successful
 * pause clears PlayingFromPage, and showing the timeline clears StoryboardView. Records are not
 * reset here, so a test that reuses one object must allow for earlier calls.
 */
#pragma once
// An in-memory resource page host for the resource panel's and the views'
// tests: it records every call and answers what the test sets.
#include <string>
#include <vector>

#include "resources/ResourcePageHost.h"
#include "platform/rtl/Classes.h"

class TFakeResourcePageHost : public IResourcePageHost {
public:
  // Answers.
  Integer SegmentPhotoCount = 0;
  UnicodeString Snapshot = u"snapshot.jpg";
  UnicodeString SnapshotA, SnapshotB;
  bool MadeA = false, MadeB = false;
  bool StandardView = true;
  bool StoryboardView = false;
  bool PlayingFromPage = false;
  bool Dropped = false;

  // Records.
  std::vector<UnicodeString> AppliedStyles;
  std::vector<Integer> CollectCounts;
  std::vector<ITimelineObj*> Previews;
  // Grows in step with Previews: entry i of both belongs to the same call.
  std::vector<bool> PreviewReloads;
  Integer SnapshotCalls = 0, SnapshotExCalls = 0, PauseCalls = 0, Pauses = 0, StopButtonUpdates = 0,
          TimelineViewShown = 0, MainWindowRaised = 0;

  void ApplyStyleToSelection(const UnicodeString& StylePath) override { AppliedStyles.push_back(StylePath); }
  Integer GetSelectedSegmentPhotoCount() override { return SegmentPhotoCount; }
  void CollectPhotosFromSelection(Integer Count, TStringList& List) override {
    CollectCounts.push_back(Count);
    // Answers no photos whatever the Count, and drops what the caller had in the list.
    List.Clear();
  }
  UnicodeString MakeCursorSnapshot() override {
    ++SnapshotCalls;
    return Snapshot;
  }
  void MakeCursorSnapshotEx(UnicodeString& PathA, UnicodeString& PathB, bool& A, bool& B) override {
    ++SnapshotExCalls;
    PathA = SnapshotA;
    PathB = SnapshotB;
    A = MadeA;
    B = MadeB;
  }
  void PreviewResourceObject(ITimelineObj* Element, bool Reload) override {
    Previews.push_back(Element);
    PreviewReloads.push_back(Reload);
  }
  bool PauseResourcePreview(bool ViewHasSelection) override {
    ++PauseCalls;
    // PauseCalls has already counted the request; Pauses counts just those that get past this
    // test, so a second pause in a row returns false.
    if (!ViewHasSelection || !PlayingFromPage) return false;
    PlayingFromPage = false;
    ++Pauses;
    return true;
  }
  void UpdateStopButton() override { ++StopButtonUpdates; }
  bool IsStandardView() override { return StandardView; }
  bool IsStoryboardView() override { return StoryboardView; }
  void ShowTimelineView() override {
    ++TimelineViewShown;
    StoryboardView = false;
  }
  bool IsPlayingFromPage() override { return PlayingFromPage; }
  bool GetDropped() override { return Dropped; }
  void SetDropped(bool value) override { Dropped = value; }
  void BringMainWindowToFront() override { ++MainWindowRaised; }
};
