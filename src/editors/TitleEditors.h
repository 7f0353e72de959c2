#pragma once
// The title editors' family: the caption, clip-art and intro/credit editors
// and the movies they show (EditorMovies.h). RegisterTitleEditors, called
// once at start-up on the main thread, plugs them in.
void RegisterTitleEditors();
