/*
 * Gives the resource panel one maker function for each of four resource types, so that a view is
 * created only when its maker is called with the parent panel.
 */
#include "resources/MediaResViews.h"

#include "resources/ClipArtResView.h"
#include "resources/EffectResView.h"
#include "resources/IntroCreditResView.h"
#include "resources/PreAudioResView.h"

void RegisterMediaResourceViews() {
  // The return type is spelled out because each Create function returns its own frame class, which
  // must convert to the common interface.
  SetResourceViewMaker(TResourceType::ClipArt,
                       [](TWinControl* panel) -> IResourceView* { return CreateClipArtRewViewFrame(panel); });
  SetResourceViewMaker(TResourceType::Effect,
                       [](TWinControl* panel) -> IResourceView* { return CreateEffectResViewFrame(panel); });
  SetResourceViewMaker(TResourceType::PreAudio,
                       [](TWinControl* panel) -> IResourceView* { return CreatePreAudioResViewFrame(panel); });
  SetResourceViewMaker(TResourceType::IntroCredit,
                       [](TWinControl* panel) -> IResourceView* { return CreateIntroCreditResViewFrame(panel); });
}
