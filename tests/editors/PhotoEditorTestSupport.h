#pragma once
// What the photo editor's tests share: a real advanced project with one
// slideshow, photos and blank slides made on the spot (grey pictures with
// two red "eyes" at known places), the editor frame on a form of its own
// over the real picture-editing library, the usage events it reports, and
// pixels of picture files.
#include <memory>
#include <string>
#include <vector>

#include "editors/PictureEditorFrame.h"
#include "model/ProjectFrontTestSupport.h"

namespace photoedittest {

// A picture file decoded into 0xRRGGBB pixels.
struct TPixels {
  int Width = 0, Height = 0;
  std::vector<DWORD> Rgb;
  DWORD At(int x, int y) const { return Rgb[size_t(y) * size_t(Width) + size_t(x)]; }
};
TPixels ReadPixels(const UnicodeString& path);
// Whether a pixel is plainly red (a red eye), and plainly not.
bool IsRed(DWORD rgb);

// Where the eyes of a picture of width x height are: centres and radius.
struct TEyes {
  int LeftX, RightX, Y, Radius;
};
TEyes EyesOf(int width, int height);

class PhotoEditorTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // A grey picture with the two red eyes (PNG or JPEG by extension) below
  // the test's folder.
  UnicodeString EyesPicture(const std::string& name, int width, int height);
  // Appends a photo of the file to the slideshow; with a working picture of
  // half the size, as a standard project makes one; its index.
  Integer AddPhoto(const UnicodeString& file, bool working = false);
  // Appends a blank slide with its picture written at 320 x 240; its index.
  Integer AddBlank();
  ITimelineObj* Element(Integer index) const;
  IPhoto* PhotoAt(Integer index) const;

  // The frame on a form of its own for the aspect code (made once).
  TPictureEditorFrame* Frame(Integer aspect = 2);
  // A second frame, as a new dialog would make it.
  TPictureEditorFrame* NewFrame(Integer aspect = 2);
  void Load(TPictureEditorFrame* frame, Integer index);
  // Whether the frame counted the event.
  bool Counted(const char16_t* event) const;

  std::unique_ptr<TNVProjDoc> doc;
  std::vector<UnicodeString> usage;
  std::vector<bool> modifiedCalls;

private:
  TPictureEditorFrame* frame_ = nullptr;
  Integer userMode_ = 0;
};

}  // namespace photoedittest
