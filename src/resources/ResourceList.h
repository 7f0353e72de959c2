#pragma once
// The small list the resource fills write into: a thumbnail list with
// optional groups. The resource panel adapts its photo view to it; the tests
// use an in-memory one. Every fill brackets its work in BeginUpdate /
// EndUpdate (TResourceListUpdate ends the bracket on every path).
//
// Main thread only: the fills process pending window messages while they run.
#include "platform/rtl/System.h"

// One thumbnail item. FileName is the item's file (what applying it uses);
// Thumbnail, when not empty, is the picture shown instead of the file's own
// (the sound list shows one music picture for every file).
struct TResourceListItem {
  UnicodeString Caption;
  UnicodeString FileName;
  UnicodeString Thumbnail;
  Integer GroupId = -1;  // -1: no group
  // The resource's id: a preset index, a favourite's id, or a transition's
  // identifier (a TTransitionId, valid while the transition manager lives).
  Int64 Data = 0;
};

class IResourceList {
public:
  virtual ~IResourceList() = default;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void ClearItems() = 0;
  virtual void SetGroupView(bool on) = 0;
  virtual void ClearGroups() = 0;
  virtual bool HasGroup(Integer id) const = 0;
  virtual void AddGroup(Integer id, const UnicodeString& heading) = 0;
  virtual void AddItem(const TResourceListItem& item) = 0;
};

// BeginUpdate now, EndUpdate when it goes out of scope (also on a failure).
class TResourceListUpdate {
public:
  explicit TResourceListUpdate(IResourceList& list) : list_(list) { list_.BeginUpdate(); }
  ~TResourceListUpdate() { list_.EndUpdate(); }
  TResourceListUpdate(const TResourceListUpdate&) = delete;
  TResourceListUpdate& operator=(const TResourceListUpdate&) = delete;

private:
  IResourceList& list_;
};

// Lets the window system handle what is waiting while a long fill runs
// (nothing when there is no application object).
void ProcessPendingResourceMessages();
