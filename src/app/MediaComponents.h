#pragma once
// Start and stop of the media layer: COM for the main thread, the log, the
// motion manager, the transition plug-ins and the other media components.

// Runs once per program run (later calls return at once).
void InitMediaComponents();
// Does nothing unless InitMediaComponents ran; frees the program settings,
// unloads the companion loader and closes the log.
void DoneMediaComponents();
