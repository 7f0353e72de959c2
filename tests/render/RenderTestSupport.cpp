/*
 * Makes the pictures, sounds, clips and small slideshows the tests work on, and reads results back
 * as pixels or as facts about a movie. The picture makers draw into a GDI+ bitmap, save it and
 * dispose of it, and report failure through their result. TShow keeps one timeline with four of
 * its tracks; its adders create a model object, load or fill it, and add it to a track, and edits
 * of the main track end with Update. Clips are encoded by the program's own movie job, while
 * ProbeMovie demuxes and decodes with libav. Output records are filled as fields, which Record
 * turns into bytes.
 */
#include "RenderTestSupport.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "projectmodel/ModelFactory.h"
#include "render/MovieEncode.h"
#include "core/EncoderCodes.h"
#include "core/WideFileUtils.h"
#include "gdiplus/GdiPlus.h"

namespace rtest {

TTempDir::TTempDir() {
  // mkdtemp replaces the six X in place and returns a pointer into this same buffer, so the
  // pattern must be a writable string that lives until path_ is set.
  std::string pattern = (std::filesystem::temp_directory_path() / "lumivo-render-XXXXXX").string();
  const char* made = ::mkdtemp(pattern.data());
  path_ = made ? UTF8ToString(made) + u"/" : UnicodeString();
}

TTempDir::~TTempDir() {
  // The path is empty when no folder could be made, and then nothing may be deleted.
  if (!path_.empty()) WideDeleteFolder(path_, 0, true);
}

namespace {

// The caller owns the bitmap and must dispose of it; null means it could not be created. With an
// odd size the middle column and row fall to the right and bottom: a width of 5 gives columns 0
// and 1 to the left and 2 to 4 to the right.
GpBitmap* QuadBitmap(int width, int height, Cardinal tl, Cardinal tr, Cardinal bl, Cardinal br) {
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap) != Ok) return nullptr;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Cardinal c = y < height / 2 ? (x < width / 2 ? tl : tr) : (x < width / 2 ? bl : br);
      GdipBitmapSetPixel(bitmap, x, y, 0xFF000000u | c);
    }
  return bitmap;
}

}  // namespace

// Red ramps across and green ramps down, each shifted by the seed and wrapped at 256, while blue
// changes in blocks of 16 pixels. With w 640 and seed 1, the red at x 320 is 127 + 40 = 167.
bool MakePatternJpeg(const UnicodeString& path, int w, int h, int seed) {
  std::vector<Cardinal> pixels(std::size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[std::size_t(y) * w + x] =
          0xFF000000u | (Cardinal((x * 255 / w + seed * 40) & 0xFF) << 16) |
          (Cardinal((y * 255 / h + seed * 17) & 0xFF) << 8) | Cardinal(((x ^ y) >> 4) & 0xFF);
  GpBitmap* bitmap = nullptr;
  // The bitmap is laid over the vector's memory with a stride of four bytes a pixel, so pixels
  // must outlive it; it is disposed of before the function returns.
  if (GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<std::uint8_t*>(pixels.data()),
                                &bitmap) != Ok)
    return false;
  const bool ok = GdipSaveImageToFile(bitmap, path.c_str(), &EncoderClsidJPEG, nullptr) == Ok;
  GdipDisposeImage(bitmap);
  return ok;
}

// The pixels are stored unturned and only the tag tells the orientation. GDI+ writes a plain JPEG
// first, then the file is read back, given an EXIF segment and written again.
bool MakeQuadJpeg(const UnicodeString& path, int width, int height, Cardinal tl, Cardinal tr, Cardinal bl,
                  Cardinal br, int orientation) {
  GpBitmap* bitmap = QuadBitmap(width, height, tl, tr, bl, br);
  if (!bitmap) return false;
  const GpStatus st = GdipSaveImageToFile(bitmap, path.c_str(), &EncoderClsidJPEG, nullptr);
  GdipDisposeImage(bitmap);
  if (st != Ok) return false;
  std::string jpeg;
  {
    std::ifstream in(UTF8Encode(path), std::ios::binary);
    jpeg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Inserting at offset 2 throws on a shorter string.
  if (jpeg.size() < 2) return false;
  // A little-endian TIFF block with one entry: Orientation (SHORT).
  const unsigned char tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0,   1, 0,
                                0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<unsigned char>(orientation), 0, 0, 0,
                                0, 0, 0, 0};
  std::string app1 = "\xFF\xE1";
  // The segment length counts its own two bytes, the six of the EXIF signature and the TIFF block,
  // but not the marker: 2 + 6 + 26 = 34. It is stored high byte first, although the TIFF block is
  // little-endian.
  const std::size_t length = 2 + 6 + sizeof tiff;
  app1 += char(length >> 8);
  app1 += char(length & 0xFF);
  // The count is needed because the signature ends in two zero bytes, which a plain C string
  // append would drop.
  app1.append("Exif\0\0", 6);
  app1.append(reinterpret_cast<const char*>(tiff), sizeof tiff);
  // The segment goes directly behind the two-byte start-of-image marker.
  jpeg.insert(2, app1);
  std::ofstream out(UTF8Encode(path), std::ios::binary | std::ios::trunc);
  out.write(jpeg.data(), std::streamsize(jpeg.size()));
  return bool(out);
}

bool MakeQuadPicture(const UnicodeString& path, int width, int height, Cardinal tl, Cardinal tr, Cardinal bl,
                     Cardinal br) {
  GpBitmap* bitmap = QuadBitmap(width, height, tl, tr, bl, br);
  if (!bitmap) return false;
  const GpStatus st = GdipSaveImageToFile(bitmap, path.c_str(), &EncoderClsidPNG, nullptr);
  GdipDisposeImage(bitmap);
  return st == Ok;
}

bool MakeBandPicture(const UnicodeString& path, int width, int height, const std::vector<Cardinal>& bands) {
  // Without a band the index below would read from an empty vector.
  if (bands.empty()) return false;
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap) != Ok) return false;
  // A row's band is y * bands / height, rounded down, which stays below the number of bands. When
  // the height does not divide evenly the bands differ by a row: 10 rows in 3 bands give 4, 3 and
  // 3.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      GdipBitmapSetPixel(bitmap, x, y, 0xFF000000u | bands[std::size_t(y) * bands.size() / std::size_t(height)]);
  const GpStatus st = GdipSaveImageToFile(bitmap, path.c_str(), &EncoderClsidPNG, nullptr);
  GdipDisposeImage(bitmap);
  return st == Ok;
}

bool MakeFramePicture(const UnicodeString& path, int width, int height, int margin, int border, Cardinal rgb) {
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap) != Ok) return false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The distance to the nearest edge decides the pixel. With margin 2 and border 3, distances
      // 2 to 4 are painted, while 0, 1 and everything from 5 inwards stay fully transparent.
      const int in = std::min({x, y, width - 1 - x, height - 1 - y});
      GdipBitmapSetPixel(bitmap, x, y, in >= margin && in < margin + border ? 0xFF000000u | rgb : 0u);
    }
  const GpStatus st = GdipSaveImageToFile(bitmap, path.c_str(), &EncoderClsidPNG, nullptr);
  GdipDisposeImage(bitmap);
  return st == Ok;
}

render::TFrame LoadFrame(const UnicodeString& path) {
  render::TFrame frame;
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromFile(path.c_str(), &bitmap) != Ok || !bitmap) return frame;
  std::uint32_t w = 0, h = 0;
  GdipGetImageWidth(bitmap, &w);
  GdipGetImageHeight(bitmap, &h);
  frame.Width = Integer(w);
  frame.Height = Integer(h);
  frame.Pixels.resize(std::size_t(w) * h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      ARGB p = 0;
      GdipBitmapGetPixel(bitmap, int(x), int(y), &p);
      // Alpha is masked off so that pixels compare directly with 0xRRGGBB; a transparent pixel
      // therefore shows whatever colour bits it carries.
      frame.Pixels[std::size_t(y) * w + x] = p & 0xFFFFFF;
    }
  GdipDisposeImage(bitmap);
  return frame;
}

namespace {

// The result code is dropped, so callers such as AddPhoto test the returned pointer instead.
template <class I>
TComPtr<I> Make(pm::TModelModule module, const GUID& clsid) {
  TComPtr<I> object;
  pm::CreateModelObject(module, clsid, I::InterfaceId, object.PutVoid());
  return object;
}

// The getter is passed as a member pointer, which lets one helper serve all four groups. A group
// that cannot be had gives an empty track.
TComPtr<ITimelineTrack> TrackOf(ITimeline* show, HRESULT (ITimeline::*group)(ITrackGroup**), int index) {
  TComPtr<ITrackGroup> g;
  (show->*group)(g.Put());
  TComPtr<ITimelineTrack> track;
  if (g) g->GetTrack(index, track.Put());
  return track;
}

}  // namespace

TShow::TShow() : TShow(Make<ITimeline>(pm::TModelModule::EditService, CLSID_Timeline)) {}

// The tracks are fetched through the member, because the parameter has been moved from by then.
TShow::TShow(TComPtr<ITimeline> slideshow) : Slideshow(std::move(slideshow)) {
  Main = TrackOf(Slideshow.Get(), &ITimeline::GetMainGroup, 0);
  Captions = TrackOf(Slideshow.Get(), &ITimeline::GetSubtitleGroup, 0);
  Music = TrackOf(Slideshow.Get(), &ITimeline::GetAudioGroup, 0);
  // Clip art lives on the second overlay track, unlike the others, which use the first track of
  // their group.
  ClipArt = TrackOf(Slideshow.Get(), &ITimeline::GetOverlayGroup, 1);
}

TComPtr<IFlashClipArt> TShow::AddClipArt(const UnicodeString& path, double start, double stop) {
  auto art = Make<IFlashClipArt>(pm::TModelModule::AVElement, CLSID_ClipArtObject);
  if (!art || FAILED(art->LoadFile(path))) return nullptr;
  auto obj = art.As<ITimelineObj>();
  obj->SetTimes(Sec(start), Sec(stop));
  if (FAILED(ClipArt->Add(obj.Get()))) return nullptr;
  return art;
}

TComPtr<ITimelineObj> TShow::AddPhoto(const UnicodeString& path, double seconds) {
  auto photo = Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_PhotoMedia);
  if (!photo || FAILED(photo.As<IAVMedia>()->LoadFile(path))) return nullptr;
  // The times run from 0 and so give only the length; the place in the show is left to the main
  // track's layout in Update.
  photo->SetTimes(0, Sec(seconds));
  if (FAILED(Main->Add(photo.Get()))) return nullptr;
  Update();
  return photo;
}

void TShow::SetMotion(IUnknown* element, const std::vector<std::vector<float>>& keys) {
  TComPtr<IMotion> motion;
  element->QueryInterface(IMotion::InterfaceId, motion.PutVoid());
  if (!motion) return;
  TCustomMotionConfig config;
  // At most 8 keys of 4 numbers are copied, and numbers left out keep the config's defaults. Count
  // is clipped to the same limit, so 10 keys are passed on as 8.
  for (std::size_t i = 0; i < keys.size() && i < 8; ++i)
    for (std::size_t j = 0; j < 4 && j < keys[i].size(); ++j) config.Keys[i][j] = keys[i][j];
  config.Count = Integer(std::min<std::size_t>(keys.size(), 8));
  motion->SetCustomMotion(config);
  motion->SetCustom(WordTrue);
  motion->SetMotion(WordTrue);
}

void TShow::SetTransition(ITimelineObj* element, const char16_t* id, double seconds) {
  TComPtr<ITransition> t;
  element->QueryInterface(ITransition::InterfaceId, t.PutVoid());
  t->SetTransition(WordTrue);
  t->SetTransitionID(id);
  t->SetLength(Sec(seconds));
  // Lead-in and length are set alike, and only then is the main track laid out again.
  t->SetLeadIn(Sec(seconds));
  Update();
}

TComPtr<ISubtitle> TShow::AddCaption(const char16_t* text, double start, double stop) {
  auto caption = Make<ISubtitle>(pm::TModelModule::AVElement, CLSID_Subtitle);
  caption->SetText(text);
  auto obj = caption.As<ITimelineObj>();
  obj->SetTimes(Sec(start), Sec(stop));
  Captions->Add(obj.Get());
  return caption;
}

// Start and stop are places on the music track, not the length of the file: the profile movies put
// two seconds of a three-second tone there.
TComPtr<ITimelineObj> TShow::AddMusic(const UnicodeString& path, double start, double stop) {
  auto clip = Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_AudioMedia);
  if (!clip || FAILED(clip.As<IAVMedia>()->LoadFile(path))) return nullptr;
  clip->SetTimes(Sec(start), Sec(stop));
  if (FAILED(Music->Add(clip.Get()))) return nullptr;
  return clip;
}

// No times are set, so the clip goes onto the track with those it has after loading.
TComPtr<ITimelineObj> TShow::AddClip(const UnicodeString& path) {
  auto clip = Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_VideoMedia);
  if (!clip || FAILED(clip.As<IAVMedia>()->LoadFile(path)) || FAILED(Main->Add(clip.Get()))) return nullptr;
  Update();
  return clip;
}

void TShow::Update() { Main->Update(); }

bool TShow::AddPatternPhotos(const TTempDir& folder, int count, int w, int h, double seconds, const char16_t* fadeId,
                             double fadeSeconds, std::vector<std::string>* paths) {
  for (int i = 0; i < count; ++i) {
    const UnicodeString path = folder / (u"photo" + UTF8ToString(std::to_string(i)) + u".jpg").c_str();
    if (!MakePatternJpeg(path, w, h, i)) return false;
    // Paths are appended, not replaced, and on a failure the list keeps those of the pictures
    // already written.
    if (paths) paths->push_back(UTF8Encode(path));
    auto photo = AddPhoto(path, seconds);
    if (!photo) return false;
    auto motion = photo.As<IMotion>();
    motion->SetPresetIndex(i % 8);
    motion->SetMotion(WordTrue);
    // The transition belongs to the incoming photo, so the first one has none.
    if (i > 0) SetTransition(photo.Get(), fadeId, fadeSeconds);
  }
  return true;
}

// Each channel is judged by itself and alpha is ignored. With a tolerance of 12, a red of 0xF3
// still matches 0xFF and 0xF2 does not.
bool Near(Cardinal p, Cardinal rgb, int tol) {
  return std::abs(R(p) - R(rgb)) <= tol && std::abs(G(p) - G(rgb)) <= tol && std::abs(B(p) - B(rgb)) <= tol;
}

}  // namespace rtest

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <fstream>

namespace rtest {

bool MakeWav(const UnicodeString& path, double seconds, int sampleRate,
             const std::function<std::pair<std::int16_t, std::int16_t>(std::uint32_t)>& sample) {
  const int channels = 2;
  // A fraction of a frame is cut off. Half a second at 44100 Hz is 22050 frames, and at four bytes
  // each 88200 bytes of data.
  const auto frames = static_cast<std::uint32_t>(seconds * sampleRate);
  const std::uint32_t dataBytes = frames * channels * 2;
  std::string out;
  out.reserve(44 + dataBytes);
  // Bytes are written low first by shifting, so the file comes out the same whatever the byte
  // order of the machine.
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&](std::uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
  };
  out += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: of the 44-byte header, 36 remain, plus the
  // data.
  u32(36 + dataBytes);
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(channels);
  u32(std::uint32_t(sampleRate));
  u32(std::uint32_t(sampleRate * channels * 2));
  u16(channels * 2);
  u16(16);
  out += "data";
  u32(dataBytes);
  // The callback runs once per frame in rising order, left before right in the file.
  for (std::uint32_t i = 0; i < frames; ++i) {
    const auto [left, right] = sample(i);
    u16(std::uint16_t(left));
    u16(std::uint16_t(right));
  }
  std::ofstream f(UTF8Encode(path), std::ios::binary);
  f.write(out.data(), std::streamsize(out.size()));
  return bool(f);
}

bool MakeToneWav(const UnicodeString& path, double seconds, int sampleRate) {
  return MakeWav(path, seconds, sampleRate, [sampleRate](std::uint32_t i) {
    // The peak of 12000 stays well inside the 16-bit range, and both channels carry the same
    // value.
    const auto s = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440.0 * i / sampleRate));
    return std::pair<std::int16_t, std::int16_t>(s, s);
  });
}

// Ok is set only at the very end, so a file that cannot be opened or analysed returns with it
// false. The first video and the first audio stream are described and later ones are ignored.
TProbe ProbeMovie(const UnicodeString& path) {
  TProbe p;
  AVFormatContext* fc = nullptr;
  const std::string file = UTF8Encode(path);
  if (avformat_open_input(&fc, file.c_str(), nullptr, nullptr) < 0) return p;
  if (avformat_find_stream_info(fc, nullptr) < 0) {
    avformat_close_input(&fc);
    return p;
  }
  p.Format = fc->iformat->name;
  // An unknown duration is negative in libavformat and is reported as 0.
  p.Duration = fc->duration > 0 ? double(fc->duration) / AV_TIME_BASE : 0;
  int video = -1;
  for (unsigned i = 0; i < fc->nb_streams; ++i) {
    const AVCodecParameters* cp = fc->streams[i]->codecpar;
    if (cp->codec_type == AVMEDIA_TYPE_VIDEO && video < 0) {
      video = int(i);
      p.VideoCodec = avcodec_get_name(cp->codec_id);
      p.Width = cp->width;
      p.Height = cp->height;
      const AVRational r = fc->streams[i]->avg_frame_rate.num ? fc->streams[i]->avg_frame_rate : fc->streams[i]->r_frame_rate;
      p.FrameRate = r.den ? double(r.num) / r.den : 0;
      p.SarNum = cp->sample_aspect_ratio.num;
      p.SarDen = cp->sample_aspect_ratio.den;
    } else if (cp->codec_type == AVMEDIA_TYPE_AUDIO && p.AudioCodec.empty()) {
      p.AudioCodec = avcodec_get_name(cp->codec_id);
      p.SampleRate = cp->sample_rate;
      p.Channels = cp->ch_layout.nb_channels;
    }
  }
  if (video >= 0) {
    // The extreme start values let the first timestamp win both the min and the max.
    double firstVideo = 1e300, lastVideoEnd = -1e300;
    int sinceKey = 0;
    const AVCodec* dec = avcodec_find_decoder(fc->streams[video]->codecpar->codec_id);
    AVCodecContext* dc = avcodec_alloc_context3(dec);
    avcodec_parameters_to_context(dc, fc->streams[video]->codecpar);
    avcodec_open2(dc, dec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool haveFirst = false;
    const AVCodecID codecId = fc->streams[video]->codecpar->codec_id;
    // The start code search below is limited to MPEG-1 and MPEG-2, since in other codecs the same
    // bytes would not mean a sequence header.
    const bool mpegVideo = codecId == AV_CODEC_ID_MPEG2VIDEO || codecId == AV_CODEC_ID_MPEG1VIDEO;
    // Takes every picture the decoder has ready. One packet may yield none or several because of
    // reordering, so this runs after each packet and once more after the flush.
    auto take = [&] {
      while (avcodec_receive_frame(dc, frame) == 0) {
        if (frame->pict_type == AV_PICTURE_TYPE_B) ++p.BFrames;
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
          const AVRational tb = fc->streams[video]->time_base;
          const double start = double(frame->best_effort_timestamp) * tb.num / tb.den;
          firstVideo = std::min(firstVideo, start);
          // A frame lasts until one frame period after its start: at 25 fps the last of 50 frames
          // starts at 1.96 s and ends at 2.00 s.
          lastVideoEnd = std::max(lastVideoEnd, start + (p.FrameRate > 0 ? 1.0 / p.FrameRate : 0));
        }
        if (!haveFirst) {
          haveFirst = true;
          // Source and target have the same size, so only the pixel format changes. The rows are
          // packed without padding, which the loop over rgb relies on.
          SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                           frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
          std::vector<uint8_t> rgb(std::size_t(frame->width) * 3 * std::size_t(frame->height));
          uint8_t* dst[1] = {rgb.data()};
          int stride[1] = {frame->width * 3};
          sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
          sws_freeContext(sws);
          for (std::size_t i = 0; i < rgb.size(); i += 3)
            p.FirstFrame.push_back((Cardinal(rgb[i]) << 16) | (Cardinal(rgb[i + 1]) << 8) | rgb[i + 2]);
          p.FirstFrameCentre = p.FirstFrame[std::size_t(frame->height / 2) * frame->width + frame->width / 2];
        }
        av_frame_unref(frame);
      }
    };
    while (av_read_frame(fc, pkt) >= 0) {
      if (pkt->stream_index == video) {
        // The sequence header (00 00 01 B3) leads the first picture: its
        // fourth byte after the start code holds the aspect code.
        for (int i = 0; mpegVideo && p.Mpeg2Aspect == 0 && i + 7 < pkt->size; ++i)
          if (pkt->data[i] == 0 && pkt->data[i + 1] == 0 && pkt->data[i + 2] == 1 && pkt->data[i + 3] == 0xB3)
            p.Mpeg2Aspect = pkt->data[i + 7] >> 4;
        ++p.VideoFrames;
        // The key frame itself counts as 1, so keys at packets 0 and 12 give 12. The run after the
        // last key frame counts as well.
        sinceKey = (pkt->flags & AV_PKT_FLAG_KEY) ? 1 : sinceKey + 1;
        p.MaxGop = std::max(p.MaxGop, sinceKey);

        avcodec_send_packet(dc, pkt);
        take();
      }
      av_packet_unref(pkt);
    }
    // A null packet tells the decoder that the input has ended, and it then hands out the pictures
    // it still held back.
    avcodec_send_packet(dc, nullptr);
    take();
    if (p.VideoFrames > 0) p.VideoDuration = lastVideoEnd - firstVideo;
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dc);
  }
  // The input is closed last, because take reads the stream's time base from it.
  avformat_close_input(&fc);
  p.Ok = true;
  return p;
}

namespace {

// The job runs from 0 to plan.Duration, so callers must have set that. The error text is dropped,
// and any result but Done counts as failure.
bool MakeClip(const UnicodeString& path, const render::TSlideshowPlan& plan) {
  UnicodeString error;
  return render::RunMovieJob(std::make_shared<render::TSlideshowPlan>(plan), render::FormatFromParams(Mp4Params(160, 120, 25)),
                             0, plan.Duration, path, {}, error) == render::TMovieJobResult::Done;
}

}  // namespace

bool MakeColourClip(const UnicodeString& path, const std::vector<Cardinal>& colours, double seconds) {
  render::TSlideshowPlan plan;
  for (Cardinal colour : colours) {
    render::TPlanPicture p;
    p.IsColor = true;
    p.Color = 0xFF000000u | colour;
    // Each colour starts where the plan ends so far, and the next statement moves that end on. Two
    // colours of one second lie at 0 to 1 and 1 to 2, with a duration of 2.
    p.Start = plan.Duration;
    p.Stop = plan.Duration = p.Start + Sec(seconds);
    plan.Pictures.push_back(p);
  }
  return MakeClip(path, plan);
}

bool MakePictureClip(const UnicodeString& path, const UnicodeString& picture, double seconds) {
  render::TSlideshowPlan plan;
  render::TPlanPicture p;
  p.Path = picture;
  p.Stop = plan.Duration = Sec(seconds);
  plan.Pictures.push_back(p);
  return MakeClip(path, plan);
}

TOutputEncodeParams Mp4Params(int w, int h, double fps) {
  TOutputEncodeParams p;
  p.FourCC = FourCCOf("MMP4");
  // The encoder is looked up in the libavcodec actually loaded, so tests also run where libx264 is
  // absent.
  p.VideoEncoder = avcodec_find_encoder_by_name("libx264") ? FourCCOf("H264") : FourCCOf("MP4V");
  p.AudioEncoder = FourCCOf("MAAC");
  p.Width = w;
  p.Height = h;
  p.FrameRate = fps;
  return p;
}

TOutputEncodeParams RecordParams(const char16_t* fourcc, const char16_t* venc, const char16_t* aenc, int w, int h,
                                 double fps, int norm, int aspect) {
  TOutputEncodeParams p;
  p.FourCC = TextToFourCC(fourcc);
  p.AudioEncoder = TextToFourCC(aenc);
  p.SampleRate = 48000;
  p.Channels = 2;
  p.BitsPerSample = 16;
  p.AudioBitrate = 128000;
  p.ExtraA = p.ExtraB = -1;
  // The comparison is case-sensitive: "mpg2" makes a DVD record, while "MPG2" makes a plain file.
  p.Format = UnicodeString(fourcc) == u"mpg2" ? Integer(TOutputFormat::DvdVideo) : Integer(TOutputFormat::File);
  p.Aspect = aspect;
  p.Norm = norm;
  p.VideoEncoder = TextToFourCC(venc);
  p.VideoBitrate = 2'000'000;
  p.MaxVideoBitrate = 3'000'000;
  p.Width = w;
  p.Height = h;
  p.ResizeMode = 1;
  p.FrameRate = fps;
  return p;
}

std::vector<Byte> Record(const char16_t* fourcc, const char16_t* venc, const char16_t* aenc, int w, int h,
                         double fps, int norm, int aspect) {
  // The buffer has its full size beforehand, because the writer gets only a bare pointer to it.
  std::vector<Byte> bytes(OutputEncodeParamsSize);
  WriteOutputEncodeParams(RecordParams(fourcc, venc, aenc, w, h, fps, norm, aspect), bytes.data());
  return bytes;
}

}  // namespace rtest
