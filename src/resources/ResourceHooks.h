#pragma once
// Puts the resource library behind the project front's replaceable
// neighbours (model/ProjectFrontHooks.h): the recent-project list
// (AddProjectToHistory), the random styles of the installed style catalogue
// (CreateRandomStyle), the library's random generator (RandomNonZero), and
// the motion presets' names behind the timeline service's motion pictures
// (model/NVTimelineService.h).
// Called once at start-up, on the main thread.
void InstallResourceHooks();
