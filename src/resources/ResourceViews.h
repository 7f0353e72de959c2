#pragma once
// The seam between the resource panel and its seven views: what a view
// offers the panel (IResourceView), what the panel hands it
// (TResourceViewDeps), and the replaceable makers the views register so
// the panel makes them.
//
// The panel makes every registered view once, on itself, and frees them
// with itself; a type without a maker shows an empty area. Makers are
// registered at start-up on the main thread (not synchronised); each
// registration returns what it replaced, nil puts "no view" back.
#include <functional>

#include "resources/ResourceEditors.h"
#include "resources/ResourcePanelLayout.h"

class IResourcePageHost;
class TCustomFrame;
class TNVTimelineService;
class TVideoPlayer;
class TWinControl;

// What the panel hands the view of the current type when it shows it. Only
// the pieces that type uses are set; the rest stay empty.
struct TResourceViewDeps {
  TNVTimelineService* Service = nullptr;
  TVideoPlayer* Player = nullptr;
  IResourcePageHost* Host = nullptr;
  std::function<void()> OnPlay, OnStop, OnTimeChanged;
  std::function<void()> OnApplyTransitionToAll, OnApplyTransitionToSelection;
  TIntroCreditChangedProc OnIntroCreditChanged;
};

class IResourceView {
public:
  virtual ~IResourceView() = default;
  // The view's frame, owned by the panel.
  virtual TCustomFrame* Frame() = 0;
  // Keeps what the panel hands over (the view does not own any of it).
  virtual void SetDependencies(const TResourceViewDeps& Deps) = 0;
  // A category of the panel's tree: its code (1 all, 0 favourites, others
  // the view's own) and caption. The motion view takes the code as its source.
  virtual void SelectCategory(Byte Code, const UnicodeString& Caption) = 0;
  // The panel shows the view without a category choice (motions, effects,
  // preset music, titles): it refreshes or fills what it lists.
  virtual void Activate() = 0;
  // The download link of the free resource installer and the label caption
  // for the current language (empty for English); the label stays hidden.
  virtual void SetDownloadLink(const UnicodeString& Link, const UnicodeString& Caption) = 0;
};

// Makes a view as a frame owned and parented by Panel (aligned to its client).
using TResourceViewMaker = std::function<IResourceView*(TWinControl* Panel)>;
TResourceViewMaker SetResourceViewMaker(TResourceType Type, TResourceViewMaker Maker);
// The view of Type made by its maker; nil without one.
IResourceView* MakeResourceView(TResourceType Type, TWinControl* Panel);
