/*
 * Ties four resource types to the views that show them. No view is built here: each maker creates
 * its frame on the panel it is given, when it is called.
 */
#include "Slideshow/Resource/MediaResViews.h"

#include "Slideshow/Resource/ClipArtResView.h"
#include "Slideshow/Resource/EffectResView.h"
#include "Slideshow/Resource/IntroCreditResView.h"
#include "Slideshow/Resource/PreAudioResView.h"

void RegisterMediaResourceViews() {
  // The stated return type turns the concrete frame pointer into the IResourceView* that all four
  // makers share.
  SetResourceViewMaker(TResourceType::ClipArt,
                       [](TWinControl* panel) -> IResourceView* { return CreateClipArtRewViewFrame(panel); });
  SetResourceViewMaker(TResourceType::Effect,
                       [](TWinControl* panel) -> IResourceView* { return CreateEffectResViewFrame(panel); });
  SetResourceViewMaker(TResourceType::PreAudio,
                       [](TWinControl* panel) -> IResourceView* { return CreatePreAudioResViewFrame(panel); });
  SetResourceViewMaker(TResourceType::IntroCredit,
                       [](TWinControl* panel) -> IResourceView* { return CreateIntroCreditResViewFrame(panel); });
}
