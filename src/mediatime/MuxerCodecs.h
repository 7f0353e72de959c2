#pragma once
// Whether a libavformat muxer takes a stream of an encoder's codec: the
// muxer's own list when it keeps one (avformat_query_codec); a muxer without
// one (the MPEG program streams) is asked by starting a small file of that
// stream in memory, so that its own check answers. Shared by the movie maker,
// which refuses a pair its container cannot hold, and the encoder library,
// which lists per container the encoders it can hold. Any thread.

namespace media {

// False when the muxer or the encoder is not in this build.
bool MuxerAcceptsEncoder(const char* muxer, const char* encoder);

}  // namespace media
