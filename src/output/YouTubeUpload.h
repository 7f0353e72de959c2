#pragma once
// Publishing to the video service: the upload dialog ("Share to You Tube")
// builds the project's slideshows into MP4 pieces of at most ten minutes
// with the movie maker, then uploads the first piece through the upload
// companion and hands back the address of the uploaded video.
//
// Threads: the building runs on the dialog's worker (TMovieMakeThread); the
// worker changes no control itself, it posts to the dialog's window. The
// upload companion runs its transfer on its own thread and reports through
// a message posted to the uploader's window; both are handled on the main
// thread. ShowYouTubeUpload waits (handling messages) until the worker has
// left the components before it frees the dialog.
#include "companions/include/OutputEncodeParams.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Types.h"

class TBurnEngineManager;
class TComponent;
class TNVProjDoc;

// The upload details the publish page hands in. The dialog keeps the
// reference; the upload itself takes its details from the service settings.
struct TYou2BUploaderInfo {
  UnicodeString UserName;  // the account's e-mail
  UnicodeString Reserved1;
  UnicodeString Reserved2;
  UnicodeString Title;
  UnicodeString Description;
  UnicodeString Category;  // the category's term
  UnicodeString Tags;
  WordBool Private = WordFalse;
};

// Places the dialog around point (its left at x less half its width, its
// top at y less a quarter of its height), builds and uploads modally, and
// answers the watch address of the uploaded video in videoUrl (empty when
// nothing was uploaded). The modal result: OK after an upload, Cancel
// otherwise.
Integer ShowYouTubeUpload(const TPoint& point, TComponent* owner, TNVProjDoc* document, UnicodeString& videoUrl,
                          TYou2BUploaderInfo* details, TBurnEngineManager* manager,
                          const TOutputEncodeParams& params);
