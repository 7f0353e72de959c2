#pragma once
// Plugs the media and title editors into the entry points the pages and the
// resource views open them through (src/resources/ResourceEditors.h,
// src/app/ClipEditorLink.h). Each editor family registers its own run
// functions; RegisterEditors calls every family's registration once at
// start-up, before any page is shown.
//
// Main thread only.

void RegisterEditors();
