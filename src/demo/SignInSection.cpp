// The sign-in page: a button that signs in to the video service named in the
// program settings (none is set here, so it says so and sends nothing), and
// for the screenshot the waiting page beside the page, as it shows while the
// browser is out signing in.
#include "controls/KXButton.h"
#include "app/WebContainer.h"
#include "demo/DemoSections.h"
#include "platform/vcl/Forms.h"

namespace {

constexpr int kWidth = 420, kHeight = 80;

void Build(TWinControl* host) {
  AddDemoTitle(host, u"lblSignInTitle");
  auto* button = new TKXButton(host->Owner());
  button->SetName(u"btnDemoSignIn");
  button->SetParent(host);
  button->SetBounds(8, 34, 170, 28);
  button->OnClick = [](TObject*) { ShowYouTubeLogin(); };
}

void Shown(TWinControl* host) {
  auto* page = dynamic_cast<TCustomForm*>(host->Owner());
  if (!page) return;
  auto* waiting = new TfrmWebContainer(page);
  waiting->AfterConstruction();
  waiting->SetAddress(
      u"https://accounts.video.example/o/oauth2/auth?response_type=code&client_id=lumivo-demo"
      u"&redirect_uri=http%3A%2F%2F127.0.0.1%3A41234%2Fcallback&state=demo&code_challenge=demo"
      u"&code_challenge_method=S256");
  waiting->SetPopupMode(pmExplicit);
  waiting->SetPopupParent(page);
  if (waiting->HandleAllocated()) waiting->RecreateWnd();
  waiting->SetPosition(poDesigned);
  const TPoint at = page->ClientToScreen(TPoint(0, page->ClientHeight() + 40));
  waiting->SetBounds(at.X, at.Y, waiting->Width(), waiting->Height());
  waiting->Show();
  Application->ProcessMessages();
}

const bool kRegistered = RegisterDemoSection({"signin", 10, kWidth, kHeight, &Build, &Shown});

}  // namespace
