#pragma once
// The title editors' movies: native movies of the movie host
// (TShockwaveFlashEx) that show what the caption, clip-art and title editors
// edit and let the user drag it, talking with their editor in the requests
// of docs/formats/editor-movies.md:
// - "CaptionEditor" (Resource/FlashInterface/SubTitleEdit.swf): the captions
//   of a playData document over their background, selected and dragged,
//   each one's effect played on "startEffect";
// - "ClipArtEditor" (ClipArtEdit.swf in the program folder): a background
//   and one clip art, moved, scaled by its corners, turned by a handle and
//   faded by a slider the movie draws;
// - "TitleEditor" (Resource/FlashInterface/IntroCreditEditor.swf): a title's
//   background (picture, colour or template scene) and its text, dragged,
//   its effect played;
// - "None" (Resource/FlashInterface/none.swf): an empty black movie the
//   editors load before their own, so that loading starts afresh.
//
// Each movie says it is ready from inside the host's Movie setter, once per
// load. Places travel in the element's space (800 x 600, or 800 x 450 for a
// caption at 16:9), never in stage pixels; numbers are written with ".".
// Texts are drawn by the scene library's DrawCaption, as in the movie made.
//
// Main thread only (the movies are the host's objects).
#include "controls/ShockwaveEx.h"

// The movie class names, as the movie files name them.
constexpr const char16_t* kCaptionEditorMovie = u"CaptionEditor";
constexpr const char16_t* kClipArtEditorMovie = u"ClipArtEditor";
constexpr const char16_t* kTitleEditorMovie = u"TitleEditor";
constexpr const char16_t* kNoneMovie = u"None";

// Registers the four movie classes with the movie host.
void RegisterEditorMovies();
