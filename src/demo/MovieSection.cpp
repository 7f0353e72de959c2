// The movie host of the everyday page: a shipped scene played in a loop,
// with a label above it.
#include "controls/KXExtCtrls.h"
#include "controls/ShockwaveEx.h"
#include "demo/DemoSections.h"

namespace {

void Build(TWinControl* host) {
  TComponent* owner = host->Owner();
  AddDemoTitle(host, u"lblMovieHost");

  auto* movie = new TShockwaveFlashEx(owner);
  movie->SetName(u"flsDemoMovie");
  movie->SetParent(host);
  movie->SetBounds(0, 26, 240, 180);
  movie->SetMovie(u"Effects/Bubbles.swf");
}

const bool kRegistered = RegisterDemoSection({"everyday", 80, 240, 206, &Build, nullptr});

}  // namespace
