// The forwarding definitions of the FFmpeg functions Lumivo calls (see the
// header); each opens its library on first use.
#include "mediatime/FFmpegLibraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/buffer.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/rational.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/rtl/LazyLibrary.h"

#include <array>
#include <cstddef>

namespace media {

namespace {

// The names the libraries were built against: the major version is the
// binary interface, so the one the headers name is the one to open.
TLazyLibrary& Library(FFmpegLibrary library) {
  // Being static inside the function, the array is built when the first caller arrives rather than
  // at program start, so a forwarded call made while another file's globals are still being set up
  // finds it ready. The language lets one thread build it while others wait, and the same six
  // objects then serve every later call. AV_STRINGIFY expands the version macro before quoting it,
  // and adjacent literals join: were LIBAVUTIL_VERSION_MAJOR 7, the first name would be
  // "libavutil.so.7". The number is fixed when this file is compiled, so moving to headers of
  // another major version needs a rebuild to change the names.
  static std::array<TLazyLibrary, 6> libraries{
      TLazyLibrary("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR)),
      TLazyLibrary("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR)),
      TLazyLibrary("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)),
      TLazyLibrary("libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR)),
      TLazyLibrary("libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR)),
      TLazyLibrary("libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR)),
  };
  // The enumerator's value is used directly as the position in the array, so FFmpegLibrary in the
  // header and the list above must keep the same order: the value of Util has to pick libavutil,
  // that of Codec libavcodec, and so on down to Device. Nothing here checks this. Swapping two
  // entries still compiles and would look functions up in the wrong library, and a value of 6 or
  // more would read past the array, as operator[] has no range check. A new library needs an
  // enumerator, an entry at its position and a larger array size. The reference stays valid after
  // the return because the array is static.
  return libraries[static_cast<std::size_t>(library)];
}

}  // namespace

// It asks the very object that the forwarding definitions below pass on for the same enumerator,
// so the answer is about the library those functions use and not about a second handle to it. Each
// call covers one library: an answer for Codec tells nothing of Scale or Device, and a caller that
// needs several has to ask for each. As the lookup goes through Library, this may also be the call
// that first builds the array. The enumerator has to be one of those with an entry there.
bool FFmpegLibraryLoaded(FFmpegLibrary library) { return Library(library).Loaded(); }

}  // namespace media

// One use makes the definition of one FFmpeg function. The uses stand outside namespace media
// because the FFmpeg headers declare these functions globally, hence the full media:: names here;
// Library is local to this file, so they must stay in it. Parameters and arguments come in
// brackets so that their commas reach the macro as one piece. Arguments must repeat the parameter
// names in order: av_rescale takes three int64_t, so (a, c, b) would compile yet divide by b
// instead of c. A function ending in an ellipsis can't be forwarded this way, as its extra
// arguments have no names to pass on; one taking a va_list can.
#define LUMIVO_FFMPEG(library, result, name, parameters, arguments) \
  LUMIVO_LAZY_FUNCTION(media::Library(media::FFmpegLibrary::library), result, name, parameters, arguments)

// Util
LUMIVO_FFMPEG(Util, AVBufferRef *, av_buffer_alloc, (size_t size), (size))
LUMIVO_FFMPEG(Util, int, av_buffer_get_ref_count, (const AVBufferRef *buf), (buf))
LUMIVO_FFMPEG(Util, AVBufferRef *, av_buffer_pool_get, (AVBufferPool *pool), (pool))
LUMIVO_FFMPEG(Util, AVBufferPool *, av_buffer_pool_init, (size_t size, AVBufferRef* (*alloc)(size_t size)), (size, alloc))
LUMIVO_FFMPEG(Util, AVBufferPool *, av_buffer_pool_init2, (size_t size, void *opaque, AVBufferRef* (*alloc)(void *opaque, size_t size), void (*pool_free)(void *opaque)), (size, opaque, alloc, pool_free))
LUMIVO_FFMPEG(Util, void, av_buffer_pool_uninit, (AVBufferPool **pool), (pool))
LUMIVO_FFMPEG(Util, AVBufferRef *, av_buffer_ref, (const AVBufferRef *buf), (buf))
LUMIVO_FFMPEG(Util, void, av_buffer_unref, (AVBufferRef **buf), (buf))
LUMIVO_FFMPEG(Util, int, av_channel_layout_copy, (AVChannelLayout *dst, const AVChannelLayout *src), (dst, src))
LUMIVO_FFMPEG(Util, void, av_channel_layout_default, (AVChannelLayout *ch_layout, int nb_channels), (ch_layout, nb_channels))
LUMIVO_FFMPEG(Util, void, av_channel_layout_uninit, (AVChannelLayout *channel_layout), (channel_layout))
LUMIVO_FFMPEG(Util, AVRational, av_d2q, (double d, int max), (d, max))
LUMIVO_FFMPEG(Util, AVFrame *, av_frame_alloc, (void), ())
LUMIVO_FFMPEG(Util, void, av_frame_free, (AVFrame **frame), (frame))
LUMIVO_FFMPEG(Util, int, av_frame_get_buffer, (AVFrame *frame, int align), (frame, align))
LUMIVO_FFMPEG(Util, int, av_frame_make_writable, (AVFrame *frame), (frame))
LUMIVO_FFMPEG(Util, void, av_frame_move_ref, (AVFrame *dst, AVFrame *src), (dst, src))
LUMIVO_FFMPEG(Util, void, av_frame_unref, (AVFrame *frame), (frame))
LUMIVO_FFMPEG(Util, void, av_free, (void *ptr), (ptr))
LUMIVO_FFMPEG(Util, void, av_freep, (void *ptr), (ptr))
LUMIVO_FFMPEG(Util, int, av_image_fill_linesizes, (int linesizes[4], enum AVPixelFormat pix_fmt, int width), (linesizes, pix_fmt, width))
LUMIVO_FFMPEG(Util, int, av_image_fill_plane_sizes, (size_t size[4], enum AVPixelFormat pix_fmt, int height, const ptrdiff_t linesizes[4]), (size, pix_fmt, height, linesizes))
LUMIVO_FFMPEG(Util, void, av_log_default_callback, (void *avcl, int level, const char *fmt, va_list vl), (avcl, level, fmt, vl))
LUMIVO_FFMPEG(Util, void, av_log_set_callback, (void (*callback)(void*, int, const char*, va_list)), (callback))
LUMIVO_FFMPEG(Util, void, av_log_set_level, (int level), (level))
LUMIVO_FFMPEG(Util, void *, av_malloc, (size_t size), (size))
LUMIVO_FFMPEG(Util, int, av_opt_set, (void *obj, const char *name, const char *val, int search_flags), (obj, name, val, search_flags))
LUMIVO_FFMPEG(Util, int, av_opt_set_int, (void *obj, const char *name, int64_t val, int search_flags), (obj, name, val, search_flags))
LUMIVO_FFMPEG(Util, int, av_reduce, (int *dst_num, int *dst_den, int64_t num, int64_t den, int64_t max), (dst_num, dst_den, num, den, max))
LUMIVO_FFMPEG(Util, int64_t, av_rescale, (int64_t a, int64_t b, int64_t c), (a, b, c))
LUMIVO_FFMPEG(Util, int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
LUMIVO_FFMPEG(Util, int, av_strerror, (int errnum, char *errbuf, size_t errbuf_size), (errnum, errbuf, errbuf_size))
// Codec
LUMIVO_FFMPEG(Codec, AVPacket *, av_packet_alloc, (void), ())
LUMIVO_FFMPEG(Codec, void, av_packet_free, (AVPacket **pkt), (pkt))
LUMIVO_FFMPEG(Codec, uint8_t *, av_packet_get_side_data, (const AVPacket *pkt, enum AVPacketSideDataType type, size_t *size), (pkt, type, size))
LUMIVO_FFMPEG(Codec, void, av_packet_rescale_ts, (AVPacket *pkt, AVRational tb_src, AVRational tb_dst), (pkt, tb_src, tb_dst))
LUMIVO_FFMPEG(Codec, void, av_packet_unref, (AVPacket *pkt), (pkt))
LUMIVO_FFMPEG(Codec, int, av_get_bits_per_sample, (enum AVCodecID codec_id), (codec_id))
LUMIVO_FFMPEG(Codec, AVCodecContext *, avcodec_alloc_context3, (const AVCodec *codec), (codec))
LUMIVO_FFMPEG(Codec, const AVCodec *, avcodec_find_decoder, (enum AVCodecID id), (id))
LUMIVO_FFMPEG(Codec, const AVCodec *, avcodec_find_encoder, (enum AVCodecID id), (id))
LUMIVO_FFMPEG(Codec, const AVCodec *, avcodec_find_encoder_by_name, (const char *name), (name))
LUMIVO_FFMPEG(Codec, void, avcodec_flush_buffers, (AVCodecContext *avctx), (avctx))
LUMIVO_FFMPEG(Codec, void, avcodec_free_context, (AVCodecContext **avctx), (avctx))
LUMIVO_FFMPEG(Codec, const char *, avcodec_get_name, (enum AVCodecID id), (id))
LUMIVO_FFMPEG(Codec, int, avcodec_open2, (AVCodecContext *avctx, const AVCodec *codec, AVDictionary **options), (avctx, codec, options))
LUMIVO_FFMPEG(Codec, int, avcodec_parameters_copy, (AVCodecParameters *dst, const AVCodecParameters *src), (dst, src))
LUMIVO_FFMPEG(Codec, int, avcodec_parameters_from_context, (AVCodecParameters *par, const AVCodecContext *codec), (par, codec))
LUMIVO_FFMPEG(Codec, int, avcodec_parameters_to_context, (AVCodecContext *codec, const AVCodecParameters *par), (codec, par))
LUMIVO_FFMPEG(Codec, int, avcodec_receive_frame, (AVCodecContext *avctx, AVFrame *frame), (avctx, frame))
LUMIVO_FFMPEG(Codec, int, avcodec_receive_packet, (AVCodecContext *avctx, AVPacket *avpkt), (avctx, avpkt))
LUMIVO_FFMPEG(Codec, int, avcodec_send_frame, (AVCodecContext *avctx, const AVFrame *frame), (avctx, frame))
LUMIVO_FFMPEG(Codec, int, avcodec_send_packet, (AVCodecContext *avctx, const AVPacket *avpkt), (avctx, avpkt))
// Format
LUMIVO_FFMPEG(Format, int, av_find_best_stream, (AVFormatContext *ic, enum AVMediaType type, int wanted_stream_nb, int related_stream, const AVCodec **decoder_ret, int flags), (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
LUMIVO_FFMPEG(Format, const AVInputFormat *, av_find_input_format, (const char *short_name), (short_name))
LUMIVO_FFMPEG(Format, const AVOutputFormat *, av_guess_format, (const char *short_name, const char *filename, const char *mime_type), (short_name, filename, mime_type))
LUMIVO_FFMPEG(Format, AVRational, av_guess_frame_rate, (AVFormatContext *ctx, AVStream *stream, AVFrame *frame), (ctx, stream, frame))
LUMIVO_FFMPEG(Format, int, av_interleaved_write_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt))
LUMIVO_FFMPEG(Format, int, av_read_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt))
LUMIVO_FFMPEG(Format, int, av_seek_frame, (AVFormatContext *s, int stream_index, int64_t timestamp, int flags), (s, stream_index, timestamp, flags))
LUMIVO_FFMPEG(Format, uint8_t *, av_stream_new_side_data, (AVStream *stream, enum AVPacketSideDataType type, size_t size), (stream, type, size))
LUMIVO_FFMPEG(Format, int, av_write_trailer, (AVFormatContext *s), (s))
LUMIVO_FFMPEG(Format, AVFormatContext *, avformat_alloc_context, (void), ())
LUMIVO_FFMPEG(Format, int, avformat_alloc_output_context2, (AVFormatContext **ctx, const AVOutputFormat *oformat, const char *format_name, const char *filename), (ctx, oformat, format_name, filename))
LUMIVO_FFMPEG(Format, void, avformat_close_input, (AVFormatContext **s), (s))
LUMIVO_FFMPEG(Format, int, avformat_find_stream_info, (AVFormatContext *ic, AVDictionary **options), (ic, options))
LUMIVO_FFMPEG(Format, void, avformat_free_context, (AVFormatContext *s), (s))
LUMIVO_FFMPEG(Format, const AVIndexEntry *, avformat_index_get_entry, (AVStream *st, int idx), (st, idx))
LUMIVO_FFMPEG(Format, int, avformat_index_get_entries_count, (const AVStream *st), (st))
LUMIVO_FFMPEG(Format, AVStream *, avformat_new_stream, (AVFormatContext *s, const AVCodec *c), (s, c))
LUMIVO_FFMPEG(Format, int, avformat_open_input, (AVFormatContext **ps, const char *url, const AVInputFormat *fmt, AVDictionary **options), (ps, url, fmt, options))
LUMIVO_FFMPEG(Format, int, avformat_query_codec, (const AVOutputFormat *ofmt, enum AVCodecID codec_id, int std_compliance), (ofmt, codec_id, std_compliance))
LUMIVO_FFMPEG(Format, int, avformat_write_header, (AVFormatContext *s, AVDictionary **options), (s, options))
LUMIVO_FFMPEG(Format, AVIOContext *, avio_alloc_context, (unsigned char *buffer, int buffer_size, int write_flag, void *opaque, int (*read_packet)(void *opaque, uint8_t *buf, int buf_size), int (*write_packet)(void *opaque, uint8_t *buf, int buf_size), int64_t (*seek)(void *opaque, int64_t offset, int whence)), (buffer, buffer_size, write_flag, opaque, read_packet, write_packet, seek))
LUMIVO_FFMPEG(Format, int, avio_close_dyn_buf, (AVIOContext *s, uint8_t **pbuffer), (s, pbuffer))
LUMIVO_FFMPEG(Format, int, avio_closep, (AVIOContext **s), (s))
LUMIVO_FFMPEG(Format, void, avio_context_free, (AVIOContext **s), (s))
LUMIVO_FFMPEG(Format, int, avio_open, (AVIOContext **s, const char *url, int flags), (s, url, flags))
LUMIVO_FFMPEG(Format, int, avio_open_dyn_buf, (AVIOContext **s), (s))
LUMIVO_FFMPEG(Format, int64_t, avio_size, (AVIOContext *s), (s))
LUMIVO_FFMPEG(Format, void, avio_write, (AVIOContext *s, const unsigned char *buf, int size), (s, buf, size))
// Scale
LUMIVO_FFMPEG(Scale, void, sws_freeContext, (struct SwsContext *swsContext), (swsContext))
LUMIVO_FFMPEG(Scale, struct SwsContext *, sws_getCachedContext, (struct SwsContext *context, int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter *srcFilter, SwsFilter *dstFilter, const double *param), (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
LUMIVO_FFMPEG(Scale, struct SwsContext *, sws_getContext, (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter *srcFilter, SwsFilter *dstFilter, const double *param), (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
LUMIVO_FFMPEG(Scale, int, sws_scale, (struct SwsContext *c, const uint8_t *const srcSlice[], const int srcStride[], int srcSliceY, int srcSliceH, uint8_t *const dst[], const int dstStride[]), (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))
// Resample
LUMIVO_FFMPEG(Resample, int, swr_alloc_set_opts2, (struct SwrContext **ps, AVChannelLayout *out_ch_layout, enum AVSampleFormat out_sample_fmt, int out_sample_rate, AVChannelLayout *in_ch_layout, enum AVSampleFormat in_sample_fmt, int in_sample_rate, int log_offset, void *log_ctx), (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate, log_offset, log_ctx))
LUMIVO_FFMPEG(Resample, int, swr_convert, (struct SwrContext *s, uint8_t **out, int out_count, const uint8_t **in, int in_count), (s, out, out_count, in, in_count))
LUMIVO_FFMPEG(Resample, void, swr_free, (struct SwrContext **s), (s))
LUMIVO_FFMPEG(Resample, int, swr_get_out_samples, (struct SwrContext *s, int in_samples), (s, in_samples))
LUMIVO_FFMPEG(Resample, int, swr_init, (struct SwrContext *s), (s))
// Device
LUMIVO_FFMPEG(Device, void, avdevice_register_all, (void), ())
