// The caption editor's movie: the captions of a playData document over
// their background, selected and dragged in the caption space, each one's
// effect played on "startEffect".
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "editors/EditorMovieSupport.h"
#include "editors/FlashBridge.h"
#include "platform/rtl/SysUtils.h"

namespace editormovie {

namespace {

constexpr double kUnitsPerSecond = 10000000.0;

struct TCaptionItem {
  Integer Index = 0;
  bool Selected = false;
  render::TCaptionLook Look;
};

class TCaptionEditMovie : public TEditorMovie {
public:
  void Started() override { Report(u"editInitComplement", {}); }

  bool Animated() const override { return playing_; }

  // Seconds become 100-ns units, so 1.5 s is 15,000,000. Ignored unless the effects are playing.
  void SetTime(double seconds) override {
    if (!playing_) return;
    time_ = static_cast<Int64>(std::llround(seconds * kUnitsPerSecond));
    // The effects end with the longest caption's span.
    Int64 longest = 0;
    // The length of each span counts, not where it lies: captions lasting 3 s and 5 s end the
    // preview at 5 s, whatever their start times.
    for (const TCaptionItem& item : items_) longest = std::max(longest, item.Look.Stop - item.Look.Start);
    if (time_ >= longest) playing_ = false;
  }

protected:
  void DrawStage(cairo_t* cr) override {
    const int w = int(std::lround(StageWidth())), h = int(std::lround(StageHeight()));
    if (background_) PaintStretched(cr, background_.get(), w, h);
    // Painted in list order, so a later caption covers an earlier one; Press searches the other
    // way round to match. The selection frame is left out while the effects play.
    for (const TCaptionItem& item : items_) {
      PaintCaption(cr, item.Look, playing_, time_);
      if (item.Selected && !playing_) DrawSelection(cr, item.Look, w, h);
    }
  }

  // The captions are read into a local list and swapped in at the end, so a document that cannot
  // be read or has another root leaves the present captions untouched.
  void SetEditData(const UnicodeString& xml) override {
    IXMLNodePtr root = ReadRoot(xml);
    if (!root || root->GetNodeName() != u"playData") return;
    std::vector<TCaptionItem> items;
    UnicodeString background;
    for (IXMLNodePtr node = root->GetFirstChild(); node; node = node->GetNextSibling()) {
      if (node->GetNodeType() != ELEMENT_NODE || node->GetNodeName() != u"item") continue;
      IXMLNodePtr text = ChildElement(*node, u"text");
      if (!text) continue;
      TCaptionItem item;
      // Without an index attribute, a caption gets its place among those accepted so far; items
      // without a text element are skipped and take no number.
      item.Index = static_cast<Integer>(NumberAttribute(*node, u"index", double(items.size())));
      item.Selected = node->GetAttribute(u"selected") == u"1";
      item.Look = ReadTextLook(*text, static_cast<Int64>(NumberAttribute(*node, u"start", 0)),
                               static_cast<Int64>(NumberAttribute(*node, u"stop", 0)));
      // The stage size and the background come from the first accepted caption alone; the same
      // attributes on later ones are ignored.
      if (items.empty()) {
        SetStage(NumberAttribute(*text, u"stageWidth", 0), NumberAttribute(*text, u"stageHeight", 0));
        background = text->GetAttribute(u"background");
      }
      items.push_back(std::move(item));
    }
    items_ = std::move(items);
    // The picture is loaded again just when its path differs, which spares the decoding when only
    // the captions change.
    if (background != backgroundPath_) {
      backgroundPath_ = background;
      background_ = LoadPicture(background, 1920, 1080);
    }
    // The old drag index pointed into the replaced list and might now lie beyond its end.
    dragged_ = -1;
    Changed();
  }

  bool StartEffect() override {
    // With no captions nothing plays, yet the call still returns true.
    playing_ = !items_.empty();
    time_ = 0;
    // The effects count from 0, so the site's clock has to start over together with time_.
    if (playing_ && Site()) Site()->RestartTime();
    Changed();
    return true;
  }

  void DrawSelection(cairo_t* cr, const render::TCaptionLook& look, int w, int h) {
    const render::TCaptionBox box = render::CaptionBox(cr, look, w, h);
    cairo_save(cr);
    // The pattern repeats every 7 units. The second stroke is shifted by half of that, so its
    // black dashes fill the gaps between the white ones and the frame shows on light and dark
    // backgrounds alike.
    const double dash[] = {4, 3};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // The half pixel centres the 1-pixel line on a pixel row, keeping it sharp: a box at 100 with
    // width 50 gets a frame from 97.5 to 152.5.
    cairo_rectangle(cr, std::floor(box.Left) - 2.5, std::floor(box.Top) - 2.5, std::ceil(box.Width) + 5,
                    std::ceil(box.Height) + 5);
    // Keeps the path, which the black stroke below uses again.
    cairo_stroke_preserve(cr);
    cairo_set_dash(cr, dash, 2, 3.5);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_stroke(cr);
    cairo_restore(cr);
  }

  void Press(double x, double y) override {
    if (playing_) {
      playing_ = false;  // a press ends the preview: the captions stand still to be moved
      Changed();
    }
    int hit = -1;
    // Runs from the last caption to the first, so where captions overlap, the one painted on top
    // is hit.
    for (int i = int(items_.size()) - 1; i >= 0 && hit < 0; --i)
      if (CaptionAt(items_[std::size_t(i)].Look, x, y)) hit = i;
    bool changed = false;
    for (int i = 0; i < int(items_.size()); ++i) {
      const bool selected = i == hit;
      // Compared before the flag is overwritten. A press beside all captions leaves hit at -1 and
      // so clears the selection.
      changed = changed || items_[std::size_t(i)].Selected != selected;
      items_[std::size_t(i)].Selected = selected;
    }
    dragged_ = hit;
    moved_ = false;
    if (hit >= 0) GrabCaption(items_[std::size_t(hit)].Look, x, y);
    if (changed) {
      Changed();
      ReportPlaces();
    }
  }

  void Drag(double x, double y) override {
    if (dragged_ < 0 || !DragCaption(items_[std::size_t(dragged_)].Look, x, y)) return;
    moved_ = true;
    Changed();
  }

  // The last position is applied while dragged_ is still set, since Drag does nothing without it.
  // The places are reported once here, not at each mouse move, and not at all if the caption never
  // moved.
  void Release(double x, double y) override {
    if (dragged_ < 0) return;
    Drag(x, y);
    dragged_ = -1;
    if (moved_) ReportPlaces();
  }

private:
  // "TextInfoChange": one object per caption, in the order received, with
  // its index, its place in the caption space and whether it is selected.
  void ReportPlaces() {
    if (!Site()) return;
    auto property = [](const char16_t* id, const UnicodeString& kind, const UnicodeString& value) {
      return UnicodeString(u"<property id=\"") + id + u"\"><" + kind + u">" + value + u"</" + kind + u"></property>";
    };
    UnicodeString xml = u"<invoke name=\"TextInfoChange\" returntype=\"xml\"><arguments><array>";
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const TCaptionItem& item = items_[i];
      // The outer id is the position in the list, the inner one the index that came with the
      // caption: a third caption with index 7 is sent as property 2 with id 7.
      xml += u"<property id=\"" + IntToStr(Int64(i)) + u"\"><object>";
      xml += property(u"id", u"number", IntToStr(item.Index));
      xml += property(u"x", u"number", MovieNumberText(item.Look.X));
      xml += property(u"y", u"number", MovieNumberText(item.Look.Y));
      xml += property(u"selected", u"string", item.Selected ? u"true" : u"false");
      xml += u"</object></property>";
    }
    Site()->CallOut(xml + u"</array></arguments></invoke>");
  }

  std::vector<TCaptionItem> items_;
  UnicodeString backgroundPath_;
  TPicture background_;
  bool playing_ = false;
  Int64 time_ = 0;  // since the effects started, 100-ns units
  // Position in items_ of the caption being dragged, -1 when there is none.
  int dragged_ = -1;
  bool moved_ = false;
};

}  // namespace

std::unique_ptr<TFlashMovie> NewCaptionEditMovie() { return std::make_unique<TCaptionEditMovie>(); }

}  // namespace editormovie
