// The forwarding definitions of the ALSA functions the sound devices call
// (see the header).
#include "platform/media/AlsaLibrary.h"

#include <alsa/asoundlib.h>

#include "platform/rtl/LazyLibrary.h"

namespace sound {

namespace {

// The library object is a function-local static: it is built on the first call, not at program
// start, and the language lets only one thread build it. The forwarders below and
// AlsaLibraryLoaded() all go through here, so they share one object and one loaded state.
TLazyLibrary& Library() {
  static TLazyLibrary library(LUMIVO_ALSA_SONAME);
  return library;
}

}  // namespace

bool AlsaLibraryLoaded() { return Library().Loaded(); }

}  // namespace sound

#pragma GCC visibility push(hidden)

// The parameter list and the argument list are each wrapped in parentheses so that their commas
// stay inside one macro argument. Both must name the same values in the same order: (int card,
// char** name) goes with (card, name).
#define LUMIVO_ALSA(result, name, parameters, arguments) \
  LUMIVO_LAZY_FUNCTION(sound::Library(), result, name, parameters, arguments)

// Each entry must repeat the prototype in asoundlib.h, since a C function declared twice with
// different types does not compile. A new ALSA call in the sound devices needs its own entry here.
LUMIVO_ALSA(int, snd_card_get_name, (int card, char** name), (card, name))
LUMIVO_ALSA(int, snd_card_next, (int* card), (card))
LUMIVO_ALSA(int, snd_lib_error_set_handler, (snd_lib_error_handler_t handler), (handler))
LUMIVO_ALSA(int, snd_mixer_attach, (snd_mixer_t * mixer, const char* name), (mixer, name))
LUMIVO_ALSA(int, snd_mixer_close, (snd_mixer_t * mixer), (mixer))
LUMIVO_ALSA(snd_mixer_elem_t*, snd_mixer_elem_next, (snd_mixer_elem_t * elem), (elem))
LUMIVO_ALSA(snd_mixer_elem_t*, snd_mixer_first_elem, (snd_mixer_t * mixer), (mixer))
LUMIVO_ALSA(int, snd_mixer_load, (snd_mixer_t * mixer), (mixer))
LUMIVO_ALSA(int, snd_mixer_open, (snd_mixer_t * *mixer, int mode), (mixer, mode))
LUMIVO_ALSA(int, snd_mixer_selem_get_enum_item_name, (snd_mixer_elem_t * elem, unsigned int idx, size_t maxlen, char* str),
            (elem, idx, maxlen, str))
LUMIVO_ALSA(int, snd_mixer_selem_get_enum_items, (snd_mixer_elem_t * elem), (elem))
LUMIVO_ALSA(int, snd_mixer_selem_is_active, (snd_mixer_elem_t * elem), (elem))
LUMIVO_ALSA(int, snd_mixer_selem_is_enum_capture, (snd_mixer_elem_t * elem), (elem))
LUMIVO_ALSA(int, snd_mixer_selem_is_enumerated, (snd_mixer_elem_t * elem), (elem))
LUMIVO_ALSA(int, snd_mixer_selem_register,
            (snd_mixer_t * mixer, struct snd_mixer_selem_regopt* options, snd_mixer_class_t** classp),
            (mixer, options, classp))
LUMIVO_ALSA(int, snd_mixer_selem_set_enum_item,
            (snd_mixer_elem_t * elem, snd_mixer_selem_channel_id_t channel, unsigned int idx), (elem, channel, idx))

#pragma GCC visibility pop
