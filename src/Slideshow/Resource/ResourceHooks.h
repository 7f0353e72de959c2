#pragma once
// Puts the resource library behind the project front's replaceable
// neighbours (project/ProjectFrontHooks.h): the recent-project list
// (AddProjectToHistory), the random styles of the installed style catalogue
// (CreateRandomStyle) and the library's random generator (RandomNonZero).
// Called once at start-up, on the main thread.
void InstallResourceHooks();
