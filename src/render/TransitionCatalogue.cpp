#include <algorithm>

#include "render/SlideshowRender.h"

namespace render {

namespace {

struct TTransitionEntry {
  const char16_t* Id;
  TTransitionLook Look;
};

// The catalogue's ids (data/Resource/Transitions.xml) and how each is drawn.
const TTransitionEntry kTransitions[] = {
    {u"{A796442C-ACDE-5436-81C3-65CBDF04FC00}", {TTransitionKind::CrossFade, 0, {}}},  // Fade
    {u"{BDE78A2A-F416-59A5-B37D-EC4F2A2FE591}", {TTransitionKind::Dissolve, 0, {}}},  // Dissolve
    {u"{7747603C-221E-5927-99AA-69E06FC1E495}", {TTransitionKind::FlashWhite, 0, {}}},  // Flash White
    {u"{9A4EBCBB-5864-5DEC-A18C-7F1C81549F8A}", {TTransitionKind::ThroughBlack, 0, {}}},  // Fade Through Black
    {u"{9E3BF376-E6DB-5941-B0CA-1B49C71FDAAE}", {TTransitionKind::Wipe, 0, {}}},  // Wipe Left
    {u"{7645A3EF-7237-54B7-9476-69DAC7887DBE}", {TTransitionKind::Wipe, 2, {}}},  // Wipe Right
    {u"{F46A4189-1DE9-5628-ACD4-DEF29F1A4738}", {TTransitionKind::Wipe, 1, {}}},  // Wipe Up
    {u"{D09D1FB0-8826-5D94-8454-3E07613FA44E}", {TTransitionKind::Wipe, 3, {}}},  // Wipe Down
    {u"{66315626-FEA8-5B92-9B63-16753018A1AF}", {TTransitionKind::Clock, 0, {}}},  // Clock Wipe
    {u"{5ADC096E-393A-54C5-B0F3-F9A1D8814C30}", {TTransitionKind::Iris, 0, {}}},  // Iris Circle
    {u"{870E0C45-E870-5DE5-8FF0-A88DD0068EC1}", {TTransitionKind::SlideIn, 0, {}}},  // Slide In
    {u"{DB6ABEAD-B08F-53AB-BB8C-2136B1363AFB}", {TTransitionKind::SlideOut, 0, {}}},  // Slide Out
    {u"{F7E08B62-09AF-596A-85E5-92238BB151DE}", {TTransitionKind::Push, 0, {}}},  // Push
    {u"{8678B390-EA1B-5E23-9222-6C7B2CCA6B84}", {TTransitionKind::SplitOpen, 0, {}}},  // Split Open
    {u"{77D1CD12-5FBE-5A66-A699-CF86BE4AF981}", {TTransitionKind::SplitClose, 0, {}}},  // Split Close
    {u"{40B4F081-DDCE-5101-825C-A5276996C768}", {TTransitionKind::Cube, 0, {}}},  // Cube
    {u"{3430EBB8-68BE-56A7-97C3-DB17708EC2CC}", {TTransitionKind::PageCurl, 0, {}}},  // Page Curl
    {u"{C6B42884-5C50-5C69-8F62-7D2D89BFF743}", {TTransitionKind::Flip, 0, {}}},  // Flip
    {u"{C1CFFC0B-D722-5015-A8E5-4BC46740A643}", {TTransitionKind::Door, 0, {}}},  // Door
    {u"{B72025E0-9950-5174-BAA9-44DD1EAE28BB}", {TTransitionKind::ZoomIn, 0, {}}},  // Zoom In
    {u"{2AE815E5-8BFB-584C-A02C-8AAFBDE43FD3}", {TTransitionKind::Dissolve, 0, {.Pieces = 24}}},  // Block Dissolve
    {u"{D7AD2F9A-67F4-5E7D-B482-C936ADF2C4B3}", {TTransitionKind::RandomBars, 0, {}}},  // Random Bars
    {u"{6F019EBA-5520-528C-ABA1-A397694606FD}", {TTransitionKind::RandomBars, 1, {}}},  // Random Bars Vertical
    {u"{9A98C451-B657-5F5C-8205-62DDF3A93C63}", {TTransitionKind::LumaFade, 0, {.Soft = 0.15}}},  // Shadow Fade
    {u"{44529FED-4638-5BBA-AED1-ED943E125A96}", {TTransitionKind::LumaFade, 0, {.Soft = 0.15, .Reverse = true}}},  // Light Fade
    {u"{D222707D-5D2C-5E50-9425-CF5FB86665F3}", {TTransitionKind::DiagonalWipe, 0, {}}},  // Diagonal Wipe
    {u"{398288AD-89FF-55F4-89B9-87966EF31CF1}", {TTransitionKind::DiagonalWipe, 2, {}}},  // Diagonal Wipe Down
    {u"{31259FF3-7123-56D1-846D-70AC9035916C}", {TTransitionKind::Wipe, 3, {.Pieces = 8}}},  // Horizontal Blinds
    {u"{6DB60888-1B97-5685-8860-6414A57C1386}", {TTransitionKind::Wipe, 2, {.Pieces = 8}}},  // Vertical Blinds
    {u"{B260F4CA-676B-5224-90CF-676839FFEB8C}", {TTransitionKind::Checker, 2, {.Pieces = 8}}},  // Checkers
    {u"{800215A9-1966-5B4B-851A-DE6BCFF12DC3}", {TTransitionKind::Comb, 0, {.Pieces = 8}}},  // Comb Horizontal
    {u"{3E2A6451-39F3-51EC-B7F5-515E437E0451}", {TTransitionKind::Comb, 1, {.Pieces = 8}}},  // Comb Vertical
    {u"{A0C1B749-76C0-54E7-AD7D-875C766E27D4}", {TTransitionKind::Clock, 0, {.Reverse = true}}},  // Clock Wipe Reverse
    {u"{99DA3986-C712-5664-BDE2-54F16EA61A8D}", {TTransitionKind::Clock, 0, {.Pieces = 4}}},  // Pinwheel
    {u"{8541D36F-39DA-5F2E-8695-61908C67BAC3}", {TTransitionKind::Fan, 0, {}}},  // Fan Wipe
    {u"{29DD5823-667F-56C9-94B7-F0FB284C19C2}", {TTransitionKind::Fan, 2, {}}},  // Fan Wipe Bottom
    {u"{7589552E-F978-5C09-B484-25A75D471CAD}", {TTransitionKind::Iris, 0, {.Shape = TIrisShape::Box}}},  // Iris Box
    {u"{222FF580-2103-55D3-BB5C-92DB55320A0E}", {TTransitionKind::Iris, 0, {.Shape = TIrisShape::Diamond}}},  // Iris Diamond
    {u"{D6BBAD02-E4FA-5A61-86F4-26F05A9142AA}", {TTransitionKind::Iris, 0, {.Shape = TIrisShape::Oval}}},  // Iris Oval
    {u"{27F30E2A-A7F1-5945-9D5D-DEC177D7E225}", {TTransitionKind::Iris, 0, {.Shape = TIrisShape::Star}}},  // Iris Star
    {u"{674167D4-9833-57C6-9A69-8566812B61A7}", {TTransitionKind::Iris, 0, {.Shape = TIrisShape::Heart}}},  // Iris Heart
    {u"{F19A5915-3625-580C-85E9-FCCACCDF1230}", {TTransitionKind::Iris, 0, {.Shape = TIrisShape::Cross}}},  // Iris Cross
    {u"{19BC79D5-BDCA-5496-AFE0-740CB120B211}", {TTransitionKind::Iris, 0, {.Reverse = true}}},  // Iris Circle Close
    {u"{EAD6B080-2BA9-5670-A61D-BD5B7BE6E77C}", {TTransitionKind::Iris, 0, {.Reverse = true, .Shape = TIrisShape::Box}}},  // Iris Box Close
    {u"{A167569F-2E9B-5773-A509-C018D82C1A67}", {TTransitionKind::Wipe, 0, {.Soft = 0.2}}},  // Soft Wipe Left
    {u"{6F162564-C5E7-520A-BCF3-AB34E3486571}", {TTransitionKind::Wipe, 2, {.Soft = 0.2}}},  // Soft Wipe Right
    {u"{65EE588B-286C-5343-BEF4-FB0641E7C83C}", {TTransitionKind::Wipe, 1, {.Soft = 0.2}}},  // Soft Wipe Up
    {u"{E7678E15-20EA-5DB5-9008-E9469F8B5EC8}", {TTransitionKind::Wipe, 3, {.Soft = 0.2}}},  // Soft Wipe Down
    {u"{88CA2E4C-AD1F-5043-BE6A-57C09C4E3802}", {TTransitionKind::Iris, 0, {.Soft = 0.2}}},  // Soft Iris
    {u"{9B5890E8-7E84-53CC-A5EB-69D12B41B7FD}", {TTransitionKind::DiagonalWipe, 0, {.Soft = 0.25}}},  // Soft Diagonal Wipe
    {u"{2D516781-3F43-59E4-B7F8-BE605AF1F3FA}", {TTransitionKind::Wipe, 3, {.Pieces = 6, .Soft = 0.06}}},  // Soft Blinds
    {u"{07271E7F-790F-5CCF-BFF0-ED3BE04FDE15}", {TTransitionKind::SlideIn, 1, {}}},  // Slide In Up
    {u"{B3A68A33-4FC9-5DFC-A669-9A41EF1E5478}", {TTransitionKind::SlideIn, 2, {}}},  // Slide In Right
    {u"{C74D1CC1-2B1A-52AF-AB02-B17E44935301}", {TTransitionKind::SlideIn, 3, {}}},  // Slide In Down
    {u"{1AD21690-BF2A-5258-8988-59DDD2374BFA}", {TTransitionKind::SlideOut, 1, {}}},  // Slide Out Up
    {u"{D5A7550E-C316-54EA-9872-546C8B11A363}", {TTransitionKind::SlideOut, 3, {}}},  // Slide Out Down
    {u"{6BF51426-D348-530F-904C-066E9CB27018}", {TTransitionKind::Push, 1, {}}},  // Push Up
    {u"{985B688B-64CE-5E32-9244-4CE90BE73B54}", {TTransitionKind::Push, 2, {}}},  // Push Right
    {u"{9355A69C-A220-5B97-BF1E-CF1FC15721A0}", {TTransitionKind::Push, 3, {}}},  // Push Down
    {u"{810A8FF1-7530-5864-BC14-D70EA906E9F2}", {TTransitionKind::SplitOpen, 1, {}}},  // Split Open Horizontal
    {u"{F9CBD54B-4A11-57C4-8209-E34202165F48}", {TTransitionKind::SplitClose, 1, {}}},  // Split Close Horizontal
    {u"{28D047DE-49D4-552D-84BE-E19F9FFA5FFD}", {TTransitionKind::SlideIn, 0, {.Pieces = 6}}},  // Slide In Strips
    {u"{15963B50-2533-56EE-B3E3-075088C9D0F2}", {TTransitionKind::Push, 1, {.Pieces = 6}}},  // Push Strips
    {u"{98B76E8F-EAA3-5A0B-89A3-2B002D11AA2C}", {TTransitionKind::Squeeze, 0, {}}},  // Squeeze Left
    {u"{4114936A-A760-5ECB-A700-74A374A4E214}", {TTransitionKind::Squeeze, 1, {}}},  // Squeeze Up
    {u"{15595E9C-E813-5F88-B59A-E25DFEDC1582}", {TTransitionKind::Cube, 1, {}}},  // Cube Up
    {u"{C577A1F2-B1ED-52AF-934E-90347FD7AC88}", {TTransitionKind::Cube, 2, {}}},  // Cube Right
    {u"{5FAA62CA-AB32-54CA-9E7D-5D9F7B9D6D79}", {TTransitionKind::Flip, 1, {}}},  // Flip Vertical
    {u"{17319862-DBFC-5CF7-94DB-99C9DEADADD9}", {TTransitionKind::Door, 1, {}}},  // Door Horizontal
    {u"{4B0EBA87-EBCA-5C97-B6C6-CCE0FB35E259}", {TTransitionKind::PageCurl, 1, {}}},  // Page Curl Bottom Left
    {u"{EA84000F-EDF3-5B32-9053-2598F97CF87B}", {TTransitionKind::PageCurl, 2, {}}},  // Page Curl Top Left
    {u"{374DCF36-ED78-5B3B-9959-465B796F2013}", {TTransitionKind::PageCurl, 3, {}}},  // Page Curl Top Right
    {u"{EEEEC66A-350A-576B-9AB7-D52B625798DE}", {TTransitionKind::PageTurn, 0, {}}},  // Page Turn Left
    {u"{D2E8E59E-9E97-5C53-BB8A-82902B71EDC6}", {TTransitionKind::PageTurn, 1, {}}},  // Page Turn Up
    {u"{00D5982B-7029-563A-8D12-189609F6F145}", {TTransitionKind::Swing, 0, {}}},  // Swing Left
    {u"{A8928DFF-FF8F-50F7-A61E-6CAB1431663A}", {TTransitionKind::Swing, 2, {}}},  // Swing Right
    {u"{D6DC9AF0-E0F2-53A4-910C-0BBB7794B8F3}", {TTransitionKind::ZoomIn, 0, {.Reverse = true}}},  // Zoom Out
    {u"{B935020A-8B8C-5F8D-A631-D9F3038CFCBD}", {TTransitionKind::ZoomIn, 0, {.Pieces = 3}}},  // Zoom Tiles
    {u"{DB86F237-FA4C-58C5-B3E2-D92F5E5AB224}", {TTransitionKind::Grow, 0, {}}},  // Grow
    {u"{A7833E67-7A11-51BF-846A-0A7B0586AD4D}", {TTransitionKind::Grow, 0, {.Reverse = true}}},  // Shrink
    {u"{E36FE56F-9D43-5945-8984-972D702564B8}", {TTransitionKind::Grow, 0, {.Turns = 1}}},  // Spin In
    {u"{D1F86621-8081-53C4-8FB7-0AD6AF9D4FFF}", {TTransitionKind::Grow, 0, {.Reverse = true, .Turns = 1}}},  // Spin Out
};

}  // namespace

bool FindTransitionLook(const UnicodeString& id, TTransitionLook& look) {
  UnicodeString key = id;
  for (auto& c : key)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  for (const auto& e : kTransitions)
    if (key == e.Id) {
      look = e.Look;
      return true;
    }
  look = TTransitionLook();
  return false;
}

TTransitionKind TransitionKindOf(const UnicodeString& id, Integer* direction) {
  TTransitionLook look;
  FindTransitionLook(id, look);
  if (direction) *direction = look.Direction;
  return look.Kind;
}

}  // namespace render
