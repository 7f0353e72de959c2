#pragma once
// Where the frame and button style tabs and the frame content editor plug
// in: the Edit DVD Menu dialog's Frame Style, Button Style and Thumbnail
// tabs (EditDVDMenuForm.h), and the slideshow properties dialog's Thumbnail
// page (app/SlideshowPropertyForm.h), which edits the project's current
// slideshow.
//
// Main thread only; called once at start-up (the program, the demo, tests).

// Registers the three tabs' factories and the properties dialog's
// thumbnail editor.
void InstallMenuStyleTabs();
