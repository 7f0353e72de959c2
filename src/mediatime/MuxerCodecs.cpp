/*
 * Answers whether a muxer can hold an encoder's codec. The muxer's list is asked first; when it
 * gives no answer, a header is written to memory and its result decides.
 */
#include "mediatime/MuxerCodecs.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include "mediatime/MediaOwners.h"

namespace media {

namespace {

// Writes the header of a file with one stream of the codec into memory.
bool HeaderTakes(const char* muxer, const AVCodec* codec) {
  AVFormatContext* made = nullptr;
  if (avformat_alloc_output_context2(&made, nullptr, muxer, nullptr) < 0 || !made) return false;
  OutputFilePtr oc(made);
  AVStream* s = avformat_new_stream(oc.get(), nullptr);
  if (!s) return false;
  s->codecpar->codec_type = codec->type;
  s->codecpar->codec_id = codec->id;
  // Plain values a muxer needs before it writes a header, so that a refusal speaks of the codec
  // and not of a missing size or sampling rate.
  if (codec->type == AVMEDIA_TYPE_VIDEO) {
    s->codecpar->width = 320;
    s->codecpar->height = 240;
    s->codecpar->format = AV_PIX_FMT_YUV420P;
    s->time_base = AVRational{1, 25};
  } else {
    s->codecpar->sample_rate = 48000;
    av_channel_layout_default(&s->codecpar->ch_layout, 2);
    s->time_base = AVRational{1, 48000};
  }
  if (avio_open_dyn_buf(&oc->pb) < 0) return false;
  // What the muxer says about a codec it refuses is the answer, not news.
  int r = 0;
  {
    TQuietMediaLog quiet;
    r = avformat_write_header(oc.get(), nullptr);
  }
  uint8_t* bytes = nullptr;
  // Runs after a refusal too: it frees the memory writer and hands over its bytes, which are
  // thrown away.
  avio_close_dyn_buf(oc->pb, &bytes);
  // Otherwise OutputFileRelease would close the freed writer again.
  oc->pb = nullptr;
  av_free(bytes);
  return r >= 0;
}

}  // namespace

bool MuxerAcceptsEncoder(const char* muxer, const char* encoder) {
  const AVOutputFormat* format = av_guess_format(muxer, nullptr, nullptr);
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
  if (!format || !codec) return false;
  const int listed = avformat_query_codec(format, codec->id, FF_COMPLIANCE_NORMAL);
  // 1 is yes and 0 is no; a negative code means the muxer cannot tell, so only then is a header
  // tried.
  if (listed >= 0) return listed == 1;
  return HeaderTakes(muxer, codec);
}

}  // namespace media
