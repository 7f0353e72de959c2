#pragma once
// One build at a time. A command that starts a build (Start of the create
// stage, of the video settings frame, Publish) claims the build from its
// press until the build ends, and its buttons are disabled meanwhile: a
// press that arrives while a build runs (the second click of a double-click
// taken before the build dialog is modal, the repeats of a held Enter) finds
// the claim held and is dropped, so one press makes one build. The buttons
// of every command that starts a build (registered by their pages) are
// disabled too while any claim is held: a build that goes on after its
// dialog closed (a step that cannot be stopped) greys Publish as it greys
// Start.
//
// Main thread. A claim lives on the stack of the command it guards; the
// buttons it disabled must outlive it.
#include <vector>

class TControl;

class TBuildClaim {
public:
  // Claims the build, unless another command holds it; the buttons given
  // (nil ones skipped) are disabled while this claim holds it.
  explicit TBuildClaim(std::vector<TControl*> buttons);
  // Gives the claim back and enables again the buttons it disabled.
  ~TBuildClaim();
  TBuildClaim(const TBuildClaim&) = delete;
  TBuildClaim& operator=(const TBuildClaim&) = delete;

  // Whether this claim holds the build: false when a build was already
  // running, and the command then does nothing.
  bool Held() const { return held_; }
  // Whether any command holds the build now.
  static bool Running();
  // A button that starts a build, disabled while any claim is held (at
  // once when one is held now), until RemoveStarter (before it is freed).
  static void AddStarter(TControl* button);
  static void RemoveStarter(TControl* button);

private:
  bool held_ = false;
  std::vector<TControl*> disabled_;
};
