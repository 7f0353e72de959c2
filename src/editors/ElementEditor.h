#pragma once
// The driver of an element editor's movie: it loads the movie into a movie
// host (TShockwaveFlashEx) and hands it the element's placement as one
// "setEditData" request whose argument is the edit document
// (docs/formats/editor-movies.md):
//
//   <edit><viewItem url=".." x=".." y=".." scaleX=".." scaleY=".." alpha=".."
//                   rotation=".." bgURL=".." stageWidth=".." stageHeight=".."/></edit>
//
// x and y are stage pixels; scales and alpha are fixed point with ten
// decimals, written with "." whatever the locale; the paths are escaped as
// attribute values, so any file name arrives as it was.
//
// Lifetime: the driver lives as long as the dialog that made it and does not
// own the host; destroying it unloads the movie. Main thread only.
#include "platform/rtl/System.h"

class TShockwaveFlashEx;

// The placement sent to a movie, in the order of the document's attributes.
struct TEditDataValues {
  UnicodeString File;
  Integer X = 0, Y = 0;  // stage pixels
  double ScaleX = 1, ScaleY = 1;
  double Alpha = 1;
  Integer Rotation = 0;  // degrees
  UnicodeString BackgroundFile;
  Integer StageWidth = 0, StageHeight = 0;
};

// The edit document of the values.
UnicodeString BuildEditDataXml(const TEditDataValues& Values);

class TElementEditor {
public:
  explicit TElementEditor(TShockwaveFlashEx* Flash);
  ~TElementEditor();
  TElementEditor(const TElementEditor&) = delete;
  TElementEditor& operator=(const TElementEditor&) = delete;

  // Loads the movie file (an absolute path): the host reads it from the
  // file's folder. A movie that is ready says so before this returns.
  void LoadMovie(const UnicodeString& Path);
  // Sends "setEditData" with the edit document; false (nothing sent) when
  // the host's current movie file does not exist.
  bool SendEditData(const TEditDataValues& Values);

private:
  TShockwaveFlashEx* flash_;
};
