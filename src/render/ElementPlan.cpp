// One element as a plan of its own (the previews of single elements): the
// element from 0 to its length, alone, over the background.
#include <algorithm>

#include "render/RenderInternal.h"
#include "core/WideFileUtils.h"

namespace render {

namespace {

// Moves everything of part by delta and adds it to plan.
void Append(TSlideshowPlan& part, TMediaTime delta, TSlideshowPlan& plan) {
  // Photo numbers in a scene index the Pictures of its own plan, so the count is taken before
  // part's pictures are added. With 3 pictures already in plan, photo 0 of part becomes 3.
  const Integer firstPicture = Integer(plan.Pictures.size());
  for (auto& p : part.Pictures) {
    p.Start += delta;
    p.Stop += delta;
    plan.Pictures.push_back(std::move(p));
  }
  for (auto& c : part.Captions) {
    c.Start += delta;
    c.Stop += delta;
    plan.Captions.push_back(std::move(c));
  }
  for (auto& a : part.Audio) {
    a.Start += delta;
    a.Stop += delta;
    plan.Audio.push_back(std::move(a));
  }
  for (auto& o : part.Overlays) {
    o.Start += delta;
    o.Stop += delta;
    plan.Overlays.push_back(std::move(o));
  }
  for (auto& s : part.Scenes) {
    s.Start += delta;
    s.Stop += delta;
    // A negative number marks a slot without a photo and must stay as it is, or it would point at
    // some other picture.
    for (Integer& photo : s.Photos)
      if (photo >= 0) photo += firstPicture;
    plan.Scenes.push_back(std::move(s));
  }
}

// The picture an element with a merge picture is shown over, from 0 to
// length; none when it has no picture (the background shows).
bool AddMergePicture(IUnknown* e, TMediaTime length, TSlideshowPlan& plan, UnicodeString& error) {
  auto merge = AsI<IFlashMerge>(e);
  WideString path;
  if (merge) merge->GetMergePicture(&path);
  // No merge picture is a success that adds nothing; only a path whose file is missing fails.
  if (path.empty()) return true;
  if (!WideFileExists(path)) {
    error = u"Picture file not found: " + path;
    return false;
  }
  TPlanPicture p;
  p.Stop = length;
  p.Path = path;
  plan.Pictures.push_back(std::move(p));
  return true;
}

// A style's photos in their slots, under the style's scene.
bool ReadStyle(IFlashSprite* style, TMediaTime length, TSlideshowPlan& plan, UnicodeString& error,
               TCaptionEffects& effects) {
  TPlanScene scene;
  if (!ReadStyleScene(style, scene.Scene, error)) return false;
  Integer slots = 0;
  style->GetSlotCount(&slots);
  for (Integer slot = 0; slot < slots; ++slot) {
    TComPtr<ITimelineObj> photo;
    TMediaTime a = 0, b = 0;
    // An empty slot, or one without a time span, still gets its -1, because Photos is indexed by
    // slot: skipping it would move the later photos into the wrong slots.
    if (FAILED(style->GetPhoto(slot, photo.Put())) || !photo || FAILED(style->GetSlotTime(slot, &a, &b)) || b <= a) {
      scene.Photos.push_back(-1);
      continue;
    }
    TSlideshowPlan part;
    if (!ReadPicture(photo.Get(), 1.0, part, error, effects)) return false;
    if (part.Pictures.empty()) {
      scene.Photos.push_back(-1);
      continue;
    }
    // The slot's time inside the style, whatever the photo's own.
    TPlanPicture& p = part.Pictures.front();
    // Append adds delta to every time, so the stops set below are b - delta. For a photo starting
    // at 5 and a slot from 2 to 6, delta is -3 and the stop is set to 9; Append then gives 2 and
    // 6.
    const TMediaTime delta = a - p.Start;
    p.HasTransition = false;
    p.LeadIn = 0;
    for (auto& c : part.Captions) c.Stop = b - delta;
    p.Stop = b - delta;
    // Taken before Append, which puts the front picture of part at exactly this index.
    scene.Photos.push_back(Integer(plan.Pictures.size()));
    Append(part, delta, plan);
  }
  // Without a scene the photos stay in plan as plain pictures at their slot times.
  if (scene.Scene) {
    scene.Stop = length;
    plan.Scenes.push_back(std::move(scene));
  }
  return true;
}

// The transition element: its first picture, the transition, its second
// picture (docs/formats/movie-maker.md, "Transition elements").
bool ReadTransitionElement(ITimelineObj* e, ITransitionPictures* pictures, TMediaTime length, TSlideshowPlan& plan,
                           UnicodeString& error) {
  WideString first, second;
  pictures->GetPictures(&first, &second);
  // An empty path passes here: only a named file has to exist.
  for (const WideString* path : {&first, &second})
    if (!path->empty() && !WideFileExists(*path)) {
      error = u"Picture file not found: " + *path;
      return false;
    }
  TMediaTime a = 0, b = 0;
  pictures->GetTransitionSpan(&a, &b);
  a = std::clamp<TMediaTime>(a, 0, length);
  // The lower bound is the clamped a, so the span never runs backwards: with a length of 5, a span
  // of 2 to 9 becomes 2 to 5, and one of 7 to 9 becomes 5 to 5.
  b = std::clamp<TMediaTime>(b, a, length);
  TPlanPicture p1;
  // The pictures overlap for the span of the transition. With a length of 6 and a span of 2 to 4,
  // the first runs to 4 and the second from 2 to 6, its transition lasting 2.
  p1.Stop = b;
  p1.Path = first;
  TPlanPicture p2;
  p2.Start = a;
  p2.Stop = length;
  p2.Path = second;
  if (auto tr = AsI<ITransition>(e); tr && b > a) ReadTransitionLook(tr.Get(), b - a, p2);
  plan.Pictures.push_back(std::move(p1));
  plan.Pictures.push_back(std::move(p2));
  return true;
}

}  // namespace

// Clears plan first, so its old content is lost even on failure, and a false return can leave it
// partly filled. The interfaces are tried in order and the first match decides how the element is
// read.
bool BuildElementPlan(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error, bool wholeSource) {
  plan = TSlideshowPlan();
  auto e = AsI<ITimelineObj>(source);
  if (!e) {
    error = u"The source is not an element";
    return false;
  }
  TCaptionEffects effects;
  effects.Folder = DefaultCaptionEffectFolder();
  TMediaTime start = 0, stop = 0;
  e->GetTimes(&start, &stop);
  TMediaTime length = stop - start;
  // An element without a usable span on the timeline falls back to its own duration.
  if (length <= 0) e->GetDuration(&length);
  if (length <= 0) {
    error = u"The element has no length";
    return false;
  }

  if (auto title = AsI<IIntroCredit>(e.Get())) {
    TSlideshowPlan part;
    std::vector<TPlanScene> scenes;
    if (!ReadTitle(title.Get(), part, scenes, error, effects)) return false;
    for (auto& s : scenes) part.Scenes.push_back(std::move(s));
    // The times read are the timeline's; an element from 10 to 14 ends up from 0 to 4.
    Append(part, -start, plan);
  } else if (auto style = AsI<IFlashSprite>(e.Get())) {
    if (!ReadStyle(style.Get(), length, plan, error, effects)) return false;
  } else if (AsI<IFlashClipArt>(e.Get()) || AsI<IFlashEffect>(e.Get())) {
    // Added straight to plan, as its times already count from 0; in part it would be shifted by
    // -start.
    if (!AddMergePicture(e.Get(), length, plan, error)) return false;
    TSlideshowPlan part;
    TPlanScene scene;
    if (!ReadOverlayScene(e.Get(), scene, error)) return false;
    // A scene takes precedence; the plain overlay is read only when there is none.
    if (scene.Scene) {
      part.Scenes.push_back(std::move(scene));
    } else {
      TPlanOverlay o;
      if (!ReadOverlay(e.Get(), o, error)) return false;
      if (!o.Path.empty()) part.Overlays.push_back(std::move(o));
    }
    Append(part, -start, plan);
  } else if (auto pictures = AsI<ITransitionPictures>(e.Get())) {
    if (!ReadTransitionElement(e.Get(), pictures.Get(), length, plan, error)) return false;
  } else if (auto text = AsI<ISubtitle>(e.Get())) {
    if (!AddMergePicture(e.Get(), length, plan, error)) return false;
    TPlanCaption caption;
    // Read from 0 to length, so no shift is needed. A false return leaves the caption out without
    // failing the plan.
    if (ReadPlanCaption(text.Get(), 0, length, caption, effects.Folder)) plan.Captions.push_back(std::move(caption));
  } else if (AsI<IPhoto>(e.Get()) || AsI<IVideo>(e.Get()) || AsI<IColorMedia>(e.Get()) ||
             AsI<IOtherMedia>(e.Get())) {
    TSlideshowPlan part;
    if (!ReadPicture(e.Get(), 1.0, part, error, effects)) return false;
    for (auto& p : part.Pictures) {
      p.HasTransition = false;  // alone: nothing to come from
      p.LeadIn = 0;
    }
    Append(part, -start, plan);
    TMediaTime sourceLength = 0;
    // Done after Append, since these times replace the shifted ones. A clip using 5 seconds of a
    // 20 second source then runs from 0 to 20, read from the source's beginning.
    if (wholeSource && AsI<IVideo>(e.Get()) && SUCCEEDED(e->GetSourceLength(&sourceLength)) && sourceLength > 0) {
      // The whole source at its own times; a range picks the used part.
      length = sourceLength;
      for (auto& p : plan.Pictures) {
        p.Start = 0;
        p.Stop = sourceLength;
        p.ClipStart = 0;
      }
      for (auto& a : plan.Audio) {
        a.Start = 0;
        a.Stop = sourceLength;
        a.TrimIn = 0;
      }
    }
  } else if (auto media = AsI<IAVMedia>(e.Get())) {
    TPlanAudio a;
    media->GetFileName(&a.Path);
    media->GetTrimIn(&a.TrimIn);
    a.Stop = length;
    TMediaTime sourceLength = 0;
    if (wholeSource && SUCCEEDED(media->GetSourceLength(&sourceLength)) && sourceLength > 0) {
      a.TrimIn = 0;
      // length changes too, so that the plan's Duration covers the whole source.
      a.Stop = length = sourceLength;
    }
    if (auto sound = AsI<IAudio>(e.Get())) ReadSoundLook(sound.Get(), a);
    if (a.Path.empty() || !WideFileExists(a.Path)) {
      error = u"Sound file not found: " + a.Path;
      return false;
    }
    // A muted sound is no error: the plan keeps its length and has no audio.
    if (a.Volume > 0) plan.Audio.push_back(std::move(a));
  } else {
    error = u"The element cannot be played";
    return false;
  }
  plan.Duration = length;
  return true;
}

}  // namespace render
