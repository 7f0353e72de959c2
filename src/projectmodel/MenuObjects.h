/*
 * Declares the DVD menus of the model as a small tree: the manager keeps pages, a page keeps
 * frames, buttons and texts next to its background and music, and each level holds the next by
 * counted reference. Pages are full elements, so saving, cloning and path visits reach them
 * through the virtual calls of TElement. Frames, buttons and the manager are plain COM objects
 * whose Save and Load are called on the concrete class. The contexts handed to Save and Load turn
 * file paths into their stored form and back.
 */
#pragma once
// DVD menu pages, their frames and buttons (the menu objects of
// MenuVideo.so), and the project's menu manager that keeps the pages.
#include <vector>

#include "projectmodel/ModelBase.h"

namespace pm {

// Not a TElement, so a frame has no times, tag or owner of its own. Its fields are public: model
// code holding the concrete class can read them without out-pointers and status codes.
class TMenuFrame : public TComObject<TMenuFrame, IMenuFrameObject> {
public:
  HRESULT GetPicturePath(WideString* path) noexcept override;
  HRESULT SetPicturePath(const WideString& path) noexcept override;
  HRESULT SetRect(Integer left, Integer top, Integer right, Integer bottom) noexcept override;
  HRESULT GetRect(Integer* left, Integer* top, Integer* right, Integer* bottom) noexcept override;
  HRESULT GetVisible(WordBool* visible) noexcept override;
  HRESULT SetVisible(WordBool visible) noexcept override;
  HRESULT SetSlideshowIndex(Integer index) noexcept override;
  HRESULT GetSlideshowIndex(Integer* index) noexcept override;
  HRESULT SetContent(ITimelineObj* element, TMediaTime start, TMediaTime stop) noexcept override;
  HRESULT GetContent(ITimelineObj** element, TMediaTime* start, TMediaTime* stop) noexcept override;

  void Save(IXMLNode& node, TSaveContext& context) const;
  void Load(IXMLNode& node, TLoadContext& context);
  TMenuFrame* CloneFrame() const;

  UnicodeString Picture;
  Integer Rect[4] = {0, 0, 0, 0};
  bool Visible = true;
  Integer SlideshowIndex = 0;
  // Counted, so the element shown lives on even after its track lets it go. Copying this reference
  // shares the element; an independent one needs CloneElement.
  TElementRef Content;
  // Apart from Content because a TElementRef can hold a TElement only, and a slideshow is reached
  // here through ITimeline.
  TComPtr<ITimeline> ContentShow;  // a slideshow shown in the frame (Content then empty)
  TMediaTime ContentStart = 0, ContentStop = 0;
};

class TMenuButton : public TComObject<TMenuButton, IMenuButtonObject> {
public:
  HRESULT GetPicturePath(WideString* path) noexcept override;
  HRESULT SetPicturePath(const WideString& path) noexcept override;
  HRESULT GetKind(Integer* kind) noexcept override;
  HRESULT SetKind(Integer kind) noexcept override;
  HRESULT SetRect(Integer left, Integer top, Integer right, Integer bottom) noexcept override;
  HRESULT GetRect(Integer* left, Integer* top, Integer* right, Integer* bottom) noexcept override;
  HRESULT SetVisible(WordBool visible) noexcept override;
  HRESULT GetVisible(WordBool* visible) noexcept override;
  HRESULT SetTarget(Integer index) noexcept override;
  HRESULT GetTarget(Integer* index) noexcept override;

  void Save(IXMLNode& node, TSaveContext& context) const;
  void Load(IXMLNode& node, TLoadContext& context);

  UnicodeString Picture;
  Integer Kind = 2;
  Integer Rect[4] = {0, 0, 0, 0};
  bool Visible = true;
  Integer Target = 0;
};

// Being a TElementObject, a page answers IID_ModelObject, which lets ElementOf turn an interface
// pointer back into the TElement that a TElementRef needs.
class TMenuPage : public TElementObject<TMenuPage, IMenuPage, IMenuPageObject> {
public:
  TMenuPage();
  Integer Type() const override { return mtMenuPage; }
  Integer Kind() const override { return okMenu; }
  const char16_t* XmlName() const override { return u"menupage"; }
  // Clone of TElementObject adds the first reference to what this returns, so a reference taken
  // here as well would never be released.
  TElement* CloneElement() const override;
  void Save(IXMLNode& node, TSaveContext& context) const override;
  void Load(IXMLNode& node, TLoadContext& context) override;
  void CollectFiles(std::vector<UnicodeString>& files) const override;
  // The visitor may replace each path in place. A path member added to the page, its frames or its
  // buttons has to be handed on from here, or a project saved elsewhere keeps pointing at the old
  // file.
  void VisitPaths(const TPathVisitor& visit) override;

  // IMenuPage
  HRESULT SetMenuBackground(ITimelineObj* element, TMediaTime start, TMediaTime stop) noexcept override;
  HRESULT SetMenuMusic(ITimelineObj* element) noexcept override;
  HRESULT GetMenuBackground(ITimelineObj** element, TMediaTime* start, TMediaTime* stop) noexcept override;
  HRESULT GetMenuMusic(ITimelineObj** element) noexcept override;
  HRESULT GetHotArea(Integer index, THotFocus* area, IUnknown** reference) noexcept override;
  HRESULT GetHotAreaCount(Integer* count) noexcept override;
  HRESULT GetMenuModeValue(Integer* value) noexcept override;
  HRESULT SetMenuModeValue(Integer value) noexcept override;
  HRESULT GetTemplateBackgroundFlag(WordBool* on) noexcept override;
  HRESULT SetTemplateBackgroundFlag(WordBool on) noexcept override;
  // IMenuPageObject
  HRESULT AddFrame(IMenuFrameObject* frame) noexcept override;
  HRESULT GetFrameCount(Integer* count) noexcept override;
  HRESULT GetFrame(Integer index, IMenuFrameObject** frame) noexcept override;
  HRESULT AddButton(IMenuButtonObject* button) noexcept override;
  HRESULT GetButtonCount(Integer* count) noexcept override;
  HRESULT GetButton(Integer index, IMenuButtonObject** button) noexcept override;
  HRESULT AddText(ITimelineObj* text) noexcept override;
  HRESULT GetTextCount(Integer* count) noexcept override;
  HRESULT GetText(Integer index, ITimelineObj** text) noexcept override;
  HRESULT ClearTexts() noexcept override;
  HRESULT Commit() noexcept override;

private:
  void BuildHotAreas();

  TElementRef background_;
  TComPtr<ITimeline> backgroundShow_;  // a slideshow as the background (background_ then empty)
  TMediaTime backgroundStart_ = 0, backgroundStop_ = 0;
  TElementRef music_;
  std::vector<TComPtr<TMenuFrame>> frames_;
  std::vector<TComPtr<TMenuButton>> buttons_;
  std::vector<TElementRef> texts_;
  std::vector<THotFocus> hotAreas_;
  Integer modeValue_ = 3;
  bool templateBackground_ = false;
};

class TDVDMenuMgr : public TComObject<TDVDMenuMgr, IDVDMenuMgr> {
public:
  HRESULT GetCount(Integer* count) noexcept override;
  HRESULT GetCurrentIndex(Integer* index) noexcept override;
  HRESULT SetCurrentIndex(Integer index) noexcept override;
  HRESULT GetItem(Integer index, IMenuPage** page) noexcept override;
  HRESULT AddPage(IMenuPage* page) noexcept override;
  HRESULT DeletePage(Integer index) noexcept override;
  HRESULT Clear() noexcept override;
  HRESULT SetTemplatePath(const WideString& path) noexcept override;
  HRESULT GetTemplatePath(WideString* path) noexcept override;
  HRESULT SetMenuSize(Integer width, Integer height) noexcept override;
  HRESULT GetMenuSize(Integer* width, Integer* height) noexcept override;

  void Save(IXMLNode& node, TSaveContext& context) const;
  void Load(IXMLNode& node, TLoadContext& context);
  void CollectFiles(std::vector<UnicodeString>& files) const;
  void VisitPaths(const TPathVisitor& visit);

private:
  // Held as plain elements: the type does not say that an entry is a menu page, so code that casts
  // one down depends on what was let in.
  std::vector<TElementRef> pages_;
  // 0 in a new manager too, when there is no page yet, so test it against the size of pages_
  // before using it as an index.
  Integer current_ = 0;
  UnicodeString template_;
  Integer width_ = 720, height_ = 480;
};

}  // namespace pm
