// Text through fontconfig (choosing a face) and FreeType (glyph outlines).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "glintrail/platform/gdi/dc_p.h"
#include "glintrail/platform/gdi/text.h"

namespace glintrail::gdi {
namespace {

constexpr std::int32_t kDefaultHeight = 16;
// The largest em FreeType lays glyphs out at, in pixels.
constexpr double kMaxEmPixels = 65535;

struct FcPatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, FcPatternDeleter>;

struct FontFile {
  std::string path;
  std::string family;
  int index = 0;
  bool bold = false;
  bool italic = false;
};

// fontconfig's best match for the face name and style; a missing face falls back to it too.
bool ResolveFont(const LOGFONT& font, FontFile& out) {
  FcConfig* config = FcConfigGetCurrent();  // fontconfig's own process-wide configuration
  Pattern pattern(FcPatternCreate());
  if (!pattern) return false;
  const std::string family = font.lfFaceName.empty() ? "sans-serif" : font.lfFaceName;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                      font.lfWeight >= FW_BOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, font.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(config, pattern.get(), &result));
  if (!match) return false;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return false;
  out.path = reinterpret_cast<const char*>(file);
  FcChar8* matched = nullptr;
  if (FcPatternGetString(match.get(), FC_FAMILY, 0, &matched) == FcResultMatch)
    out.family = reinterpret_cast<const char*>(matched);
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &out.index);
  int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant);
  out.bold = weight >= FC_WEIGHT_BOLD;
  out.italic = slant != FC_SLANT_ROMAN;
  return true;
}

// One FreeType face at the font's size, freed with its library.
class Face {
 public:
  explicit Face(const LOGFONT& font) : font_(font) {
    FontFile file;
    if (!ResolveFont(font, file) || FT_Init_FreeType(&library_) != 0) return;
    if (FT_New_Face(library_, file.path.c_str(), file.index, &face_) != 0) {
      face_ = nullptr;
      return;
    }
    emboldenSynthetic_ = font.lfWeight >= FW_BOLD && !file.bold;
    slantSynthetic_ = font.lfItalic && !file.italic;
    const double height = font.lfHeight == 0 ? kDefaultHeight : double(font.lfHeight);
    double em = std::fabs(height);
    if (height > 0 && face_->ascender - face_->descender > 0)  // a cell height: scale the em
      em = height * double(face_->units_per_EM) / double(face_->ascender - face_->descender);
    // FreeType lays glyphs out up to this size: larger fonts are held to it, cell and all.
    em = std::clamp(em, 1.0, kMaxEmPixels);
    if (FT_Set_Char_Size(face_, 0, FT_F26Dot6(std::lround(em * 64)), 72, 72) != 0) {
      FT_Done_Face(face_);
      face_ = nullptr;
      return;
    }
    pixelsPerUnit_ = em / face_->units_per_EM;
  }
  ~Face() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  bool Valid() const { return face_ != nullptr; }
  FT_Face Get() const { return face_; }
  // From the design units: the size metrics are rounded to whole pixels.
  double Ascent() const { return face_->ascender * pixelsPerUnit_; }
  double Descent() const { return -face_->descender * pixelsPerUnit_; }
  bool Underline() const { return font_.lfUnderline; }

  // Loads a glyph outline, with synthetic bold or slant where the face has none.
  bool Load(char32_t c) {
    if (FT_Load_Char(face_, c, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return false;
    FT_Outline& outline = face_->glyph->outline;
    if (emboldenSynthetic_) FT_Outline_Embolden(&outline, face_->size->metrics.x_ppem * 4);
    if (slantSynthetic_) {
      FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
      FT_Outline_Transform(&outline, &shear);
    }
    return true;
  }

 private:
  LOGFONT font_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  bool emboldenSynthetic_ = false;
  bool slantSynthetic_ = false;
  double pixelsPerUnit_ = 0;
};

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int extra = b < 0x80         ? 0
                      : (b >> 5) == 6  ? 1
                      : (b >> 4) == 14 ? 2
                      : (b >> 3) == 30 ? 3
                                       : -1;
    if (extra < 0 || i + std::size_t(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto n = static_cast<unsigned char>(s[i + std::size_t(k)]);
      ok = ok && (n >> 6) == 2;
      c = (c << 6) | (n & 0x3F);
    }
    out.push_back(ok ? c : 0xFFFD);
    i += ok ? std::size_t(extra) + 1 : 1;
  }
  return out;
}

// Rounded to the nearest whole pixel, held to the 32-bit range.
std::int32_t Whole(double v) {
  return std::int32_t(std::lround(std::clamp(v, double(INT32_MIN), double(INT32_MAX))));
}

// Collects a glyph outline as path figures, offset to the pen position and flipped to y down.
struct OutlineSink {
  PathData* path;
  double x, y;  // the glyph origin on the baseline
  FT_Vector last{};
  bool open = false;

  TPoint Map(const FT_Vector* v) const { return {Whole(x + v->x / 64.0), Whole(y - v->y / 64.0)}; }
  void Close() {
    if (open && !path->types.empty()) path->types.back() |= PT_CLOSEFIGURE;
    open = false;
  }
  void Add(const FT_Vector* v, std::uint8_t type) {
    path->points.push_back(Map(v));
    path->types.push_back(type);
    last = *v;
  }

  static int MoveTo(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->Close();
    s->Add(to, PT_MOVETO);
    s->open = true;
    return 0;
  }
  static int LineTo(const FT_Vector* to, void* user) {
    static_cast<OutlineSink*>(user)->Add(to, PT_LINETO);
    return 0;
  }
  static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    const FT_Vector from = s->last;  // a quadratic as the cubic with the same curve
    const FT_Vector c1{from.x + 2 * (control->x - from.x) / 3,
                       from.y + 2 * (control->y - from.y) / 3};
    const FT_Vector c2{to->x + 2 * (control->x - to->x) / 3, to->y + 2 * (control->y - to->y) / 3};
    s->Add(&c1, PT_BEZIERTO);
    s->Add(&c2, PT_BEZIERTO);
    s->Add(to, PT_BEZIERTO);
    return 0;
  }
  static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->Add(c1, PT_BEZIERTO);
    s->Add(c2, PT_BEZIERTO);
    s->Add(to, PT_BEZIERTO);
    return 0;
  }
};

// Lays out the text; with a path, records the glyph outlines. Returns the advance width.
// The columns of a surface that drawn text can reach; glyphs wholly outside them are only
// advanced over, and the layout stops once the pen has passed the right one.
struct VisibleColumns {
  double left, right;
};

double LayOut(Face& face, std::int32_t x, std::int32_t y, std::string_view utf8, PathData* path,
              const VisibleColumns* visible = nullptr) {
  const double baseline = y + face.Ascent();
  // Slanted and emboldened glyphs reach a little beyond their advance.
  const double margin = 2 * (face.Ascent() + face.Descent());
  double penX = x;
  const FT_Outline_Funcs funcs{&OutlineSink::MoveTo,
                               &OutlineSink::LineTo,
                               &OutlineSink::ConicTo,
                               &OutlineSink::CubicTo,
                               0,
                               0};
  for (char32_t c : DecodeUtf8(utf8)) {
    if (visible != nullptr && penX - margin > visible->right) break;
    if (!face.Load(c)) continue;
    const double advance = face.Get()->glyph->advance.x / 64.0;
    const bool shown = visible == nullptr || penX + advance + margin >= visible->left;
    if (path != nullptr && shown) {
      OutlineSink sink{path, penX, baseline};
      FT_Outline_Decompose(&face.Get()->glyph->outline, &funcs, &sink);
      sink.Close();
    }
    penX += advance;
  }
  if (path != nullptr && face.Underline() && penX > x) {
    const FT_Face f = face.Get();
    const double scale = f->size->metrics.y_scale / 65536.0 / 64.0;
    const double top = baseline - f->underline_position * scale;
    const double thickness = std::max(1.0, f->underline_thickness * scale);
    const std::int32_t t = Whole(top), b = Whole(top + thickness);
    detail::RecordRectangle(*path, x, t, Whole(penX + 1), std::max(b, t + 1) + 1);
  }
  return penX - x;
}

// The face of the context's font, loaded once per font object; the default font's each time.
std::shared_ptr<Face> FaceFor(const DeviceContext& dc) {
  if (dc.font == nullptr) return std::make_shared<Face>(LOGFONT{});
  if (!dc.font->realized) dc.font->realized = std::make_shared<Face>(dc.font->font);
  return std::static_pointer_cast<Face>(dc.font->realized);
}

}  // namespace

std::string ResolveFontFamily(const std::string& faceName) {
  LOGFONT f;
  f.lfFaceName = faceName;
  FontFile file;
  return ResolveFont(f, file) ? file.family : faceName;
}

std::vector<std::string> EnumFonts() {
  std::set<std::string> names;
  Pattern pattern(FcPatternCreate());
  FcObjectSet* properties = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(FcConfigGetCurrent(), pattern.get(), properties);
  FcObjectSetDestroy(properties);
  if (fonts == nullptr) return {};
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* family = nullptr;
    for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &family) == FcResultMatch;
         ++k)
      names.insert(reinterpret_cast<const char*>(family));
  }
  FcFontSetDestroy(fonts);
  return {names.begin(), names.end()};
}

bool GetTextExtentPoint32(HDC dc, std::string_view utf8, TSize* size) {
  if (dc == nullptr || size == nullptr) return false;
  const std::shared_ptr<Face> face = FaceFor(*dc);
  if (!face->Valid()) return false;
  const double width = LayOut(*face, 0, 0, utf8, nullptr);
  *size = {std::int32_t(std::lround(width)),
           std::int32_t(std::lround(face->Ascent() + face->Descent()))};
  return true;
}

bool TextOut(HDC dc, std::int32_t x, std::int32_t y, std::string_view utf8) {
  if (dc == nullptr) return false;
  const std::shared_ptr<Face> face = FaceFor(*dc);
  if (!face->Valid()) return false;
  if (dc->pathState == DeviceContext::PathState::Open) {
    LayOut(*face, x, y, utf8, &dc->path);
    return true;
  }
  // Drawn text costs what the surface shows of it.
  const Surface* surface = dc->Target();
  const VisibleColumns visible{0, surface != nullptr ? double(surface->Width()) : 0};
  PathData glyphs;
  const double width = LayOut(*face, x, y, utf8, &glyphs, &visible);
  if (dc->bkMode == OPAQUE) {
    const std::int64_t right = std::int64_t(x) + std::llround(width);
    const std::int64_t bottom = std::int64_t(y) + std::llround(face->Ascent() + face->Descent());
    const pixman_box32_t box{x, y, std::int32_t(std::min<std::int64_t>(right, INT32_MAX)),
                             std::int32_t(std::min<std::int64_t>(bottom, INT32_MAX))};
    detail::PaintBoxes(*dc, {&box, 1}, {BS_SOLID, dc->bkColor, 0}, R2_COPYPEN);
  }
  const TRect rows{0, 0, 0, surface != nullptr ? surface->Height() : 0};
  UniqueRgn area(detail::RegionOf(glyphs, WINDING, &rows));
  detail::PaintBoxes(*dc, RegionBoxes(area.get()), {BS_SOLID, dc->textColor, 0}, R2_COPYPEN);
  return true;
}

}  // namespace glintrail::gdi
