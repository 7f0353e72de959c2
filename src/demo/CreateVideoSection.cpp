// The video file settings frame of the profiles page: the first computer
// profile (MP4) shown with this machine's encoder library, in the default
// skin.
#include <memory>

#include "demo/DemoSections.h"
#include "output/CreateVideo.h"
#include "output/OutputProfiles.h"
#include "platform/vcl/Controls.h"

namespace {

void Build(TWinControl* host) {
  // The profiles live as long as the page.
  static std::unique_ptr<TProfileItemList> profiles;
  profiles = std::make_unique<TProfileItemList>(host->Owner());
  profiles->LoadFromFile(ProfileFolder() + u"ForFormat.dat");
  auto* frame = CreateSkinned<TCreateVideo>(host->Owner());
  frame->SetParent(host);
  frame->SetBounds(0, 0, host->ClientWidth(), host->ClientHeight());
  if (profiles->Count() > 0) frame->SetProfile(profiles->Items(0));
}

const bool kRegistered = RegisterDemoSection({"profiles", 10, 680, 420, &Build, nullptr});

}  // namespace
