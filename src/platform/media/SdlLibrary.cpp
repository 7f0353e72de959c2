// The forwarding definitions of the SDL functions the sound devices call
// (see the header).
#include "platform/media/SdlLibrary.h"

// Declared hidden here, so that the definitions below stay inside this
// library; a module that links SDL itself keeps its own calls.
#define DECLSPEC __attribute__((visibility("hidden")))
#include <SDL.h>

#include "platform/rtl/LazyLibrary.h"

namespace sdl {

namespace {

// SDL 2's binary interface has kept this name since its first release.
TLazyLibrary& Library() {
  static TLazyLibrary library("libSDL2-2.0.so.0");
  return library;
}

}  // namespace

bool SdlLibraryLoaded() { return Library().Loaded(); }

}  // namespace sdl

#define LUMIVO_SDL(result, name, parameters, arguments) \
  LUMIVO_LAZY_FUNCTION(sdl::Library(), result, name, parameters, arguments)

LUMIVO_SDL(void, SDL_ClearQueuedAudio, (SDL_AudioDeviceID dev), (dev))
LUMIVO_SDL(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))
LUMIVO_SDL(const char*, SDL_GetAudioDeviceName, (int index, int iscapture), (index, iscapture))
LUMIVO_SDL(int, SDL_GetAudioDeviceSpec, (int index, int iscapture, SDL_AudioSpec* spec), (index, iscapture, spec))
LUMIVO_SDL(SDL_AudioStatus, SDL_GetAudioDeviceStatus, (SDL_AudioDeviceID dev), (dev))
LUMIVO_SDL(const char*, SDL_GetError, (void), ())
LUMIVO_SDL(int, SDL_GetNumAudioDevices, (int iscapture), (iscapture))
LUMIVO_SDL(Uint32, SDL_GetQueuedAudioSize, (SDL_AudioDeviceID dev), (dev))
LUMIVO_SDL(int, SDL_InitSubSystem, (Uint32 flags), (flags))
LUMIVO_SDL(SDL_AudioDeviceID, SDL_OpenAudioDevice,
           (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
            int allowed_changes),
           (device, iscapture, desired, obtained, allowed_changes))
LUMIVO_SDL(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))
LUMIVO_SDL(int, SDL_QueueAudio, (SDL_AudioDeviceID dev, const void* data, Uint32 len), (dev, data, len))
LUMIVO_SDL(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
LUMIVO_SDL(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
