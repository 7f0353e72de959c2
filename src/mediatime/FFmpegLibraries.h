#pragma once
// The FFmpeg libraries are opened when the process first calls into them,
// not when it starts. Every FFmpeg function our libraries, companions and
// tests call is defined by this unit under its own name: the first call of
// one opens its library (libavutil, libavcodec, libavformat, libswscale,
// libswresample or libavdevice, with what each needs) and finds the real function, which
// every later call goes to straight. A process that never touches a media
// file (most tests, the program until its first clip or movie) so never maps
// the hundred-odd libraries FFmpeg brings along. Opening and looking up are
// thread safe (each function finds its real one once); the libraries stay
// open until the process ends. A module that links FFmpeg itself shares the
// same loaded libraries.
//
// A function missing from FFmpegLibraries.cpp shows as an undefined symbol
// when a layer library or test program is linked: add it there.

namespace media {

enum class FFmpegLibrary { Util, Codec, Format, Scale, Resample, Device };

// Whether `library` has been opened in this process (for tests of the laziness).
bool FFmpegLibraryLoaded(FFmpegLibrary library);

}  // namespace media
