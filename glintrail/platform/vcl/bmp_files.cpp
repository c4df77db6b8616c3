// Reading BMP files: both header kinds, 1-, 4- and 8-bit palettes (short ones too), 16 and 32
// bits with or without bit fields (and an alpha mask when the header gives one), 24 bits, rows
// bottom-up or top-down. Every size is checked against the file before anything is allocated,
// and every palette index against the palette the file holds.
#include <bit>

#include "glintrail/platform/vcl/picture_files_p.h"

namespace glintrail::vcl::detail {
namespace {

constexpr std::uint32_t kBiRgb = 0, kBiBitfields = 3;

std::uint32_t ReadLE(std::span<const std::uint8_t> b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = (v << 8) | b[at + std::size_t(i)];
  return v;
}

// One channel of a bit-field pixel: where its bits are and how to widen them to 8.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;  // the largest value the channel holds (0: absent)
  int width = 0;          // its bits

  static Channel Of(std::uint32_t mask, int bits) {
    Channel c;
    if (mask == 0) return c;
    c.mask = mask;
    c.shift = std::countr_zero(mask);
    const std::uint32_t field = mask >> c.shift;
    if ((field & (field + 1)) != 0 || (bits < 32 && (mask >> bits) != 0))
      InvalidPicture("the bitmap's bit fields are not contiguous or lie outside its pixels");
    c.max = field;
    c.width = std::popcount(field);
    return c;
  }
  // Narrower fields scale to 0..255 rounded, wider ones keep their top 8 bits.
  std::uint8_t operator()(std::uint32_t pixel) const {
    const std::uint32_t v = (pixel & mask) >> shift;
    if (width >= 8) return std::uint8_t(v >> (width - 8));
    return std::uint8_t((v * 255 + max / 2) / max);
  }
};

// What the headers declare.
struct BmpLayout {
  std::uint32_t headerSize = 0, bits = 0, compression = kBiRgb;
  std::int64_t width = 0, height = 0;
  bool topDown = false;
  std::uint64_t offset = 0, stride = 0;
  std::size_t paletteAt = 0, paletteSize = 0, entrySize = 4;
  Channel red, green, blue, alpha;
};

void ReadMasks(std::span<const std::uint8_t> b, BmpLayout& l) {
  std::uint32_t r, g, bl, a = 0;
  if (l.compression == kBiBitfields) {
    // A 40-byte header is followed by three masks; later headers hold them (and alpha from 56).
    const std::size_t at = 14 + 40;
    if (l.headerSize == 40 && (b.size() < at + 12 || l.offset < at + 12))
      InvalidPicture("the bitmap's bit fields are truncated");
    r = ReadLE(b, at, 4);
    g = ReadLE(b, at + 4, 4);
    bl = ReadLE(b, at + 8, 4);
    if (l.headerSize >= 56) a = ReadLE(b, at + 12, 4);
    if (r == 0 || g == 0 || bl == 0) InvalidPicture("the bitmap's bit fields are empty");
  } else if (l.bits == 16) {
    r = 0x7C00, g = 0x03E0, bl = 0x001F;
  } else {
    r = 0xFF0000, g = 0xFF00, bl = 0xFF;  // the fourth byte of a plain 32-bit pixel is unused
  }
  const int bits = int(l.bits);
  l.red = Channel::Of(r, bits);
  l.green = Channel::Of(g, bits);
  l.blue = Channel::Of(bl, bits);
  l.alpha = Channel::Of(a, bits);
}

BmpLayout ReadLayout(std::span<const std::uint8_t> b) {
  if (b.size() < 18) InvalidPicture("the bitmap header is truncated");
  BmpLayout l;
  l.headerSize = ReadLE(b, 14, 4);
  const bool core = l.headerSize == 12;
  const std::uint32_t h = l.headerSize;
  if (!core && h != 40 && h != 52 && h != 56 && h != 108 && h != 124)
    InvalidPicture("the bitmap header is of an unknown kind");
  if (b.size() < 14 + std::size_t(h)) InvalidPicture("the bitmap header is truncated");
  std::uint32_t planes, colorsUsed = 0;
  if (core) {
    l.width = ReadLE(b, 18, 2);
    l.height = ReadLE(b, 20, 2);
    planes = ReadLE(b, 22, 2);
    l.bits = ReadLE(b, 24, 2);
    l.entrySize = 3;
  } else {
    l.width = std::int32_t(ReadLE(b, 18, 4));
    l.height = std::int32_t(ReadLE(b, 22, 4));  // negative: rows top to bottom
    planes = ReadLE(b, 26, 2);
    l.bits = ReadLE(b, 28, 2);
    l.compression = ReadLE(b, 30, 4);
    colorsUsed = ReadLE(b, 46, 4);
  }
  if (planes != 1) InvalidPicture("the bitmap has " + std::to_string(planes) + " planes");
  const std::uint32_t bits = l.bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    InvalidPicture("the bitmap has " + std::to_string(bits) + " bits per pixel");
  if (l.compression != kBiRgb && !(l.compression == kBiBitfields && (bits == 16 || bits == 32)))
    InvalidPicture("the bitmap's compression (" + std::to_string(l.compression) +
                   ") is not supported");
  if (l.width < 0) InvalidPicture("the bitmap's width is negative");
  l.topDown = l.height < 0;
  if (l.topDown) l.height = -l.height;
  CheckPictureSize(std::uint64_t(l.width), std::uint64_t(l.height));
  l.offset = ReadLE(b, 10, 4);
  l.stride = (std::uint64_t(l.width) * bits + 31) / 32 * 4;
  if (l.offset < 14 + std::uint64_t(h) || l.offset + l.stride * std::uint64_t(l.height) > b.size())
    InvalidPicture("the pixel data is truncated");
  if (bits <= 8) {
    // The palette lies between the header and the pixels; it may hold fewer colours than the
    // depth allows, and then only those may be used.
    l.paletteAt = 14 + h;
    const std::uint64_t room = (l.offset - l.paletteAt) / l.entrySize;
    const std::uint64_t declared =
        colorsUsed != 0 && colorsUsed < (1u << bits) ? colorsUsed : 1u << bits;
    l.paletteSize = std::size_t(std::min(room, declared));
  } else if (bits != 24) {
    ReadMasks(b, l);
  }
  return l;
}

// Rows of one depth, decoded into the surface's pixels (blue in the low byte, alpha on top).
class BmpRows {
 public:
  BmpRows(std::span<const std::uint8_t> b, const BmpLayout& l) : l_(l) {
    for (std::size_t i = 0; i < l.paletteSize; ++i) {
      const std::uint8_t* e = b.data() + l.paletteAt + i * l.entrySize;
      palette_[i] = gdi::kOpaque | (gdi::Pixel(e[2]) << 16) | (gdi::Pixel(e[1]) << 8) | e[0];
    }
  }

  void Decode(const std::uint8_t* in, gdi::Pixel* out) const {
    const std::int64_t w = l_.width;
    switch (l_.bits) {
      case 1:
      case 4:
      case 8: {
        const unsigned bits = l_.bits, perByte = 8 / bits, mask = (1u << bits) - 1;
        for (std::int64_t x = 0; x < w; ++x) {
          const unsigned shift = 8 - bits * (1 + unsigned(x) % perByte);
          const unsigned index = (in[x / perByte] >> shift) & mask;
          if (index >= l_.paletteSize)
            InvalidPicture("a pixel names colour " + std::to_string(index) + " of a palette of " +
                           std::to_string(l_.paletteSize));
          out[x] = palette_[index];
        }
        return;
      }
      case 24:
        for (std::int64_t x = 0; x < w; ++x, in += 3)
          out[x] = gdi::kOpaque | (gdi::Pixel(in[2]) << 16) | (gdi::Pixel(in[1]) << 8) | in[0];
        return;
      default:
        for (std::int64_t x = 0; x < w; ++x) {
          const std::uint8_t* q = in + x * (l_.bits / 8);
          const std::uint32_t p = l_.bits == 16
                                      ? std::uint32_t(q[0] | q[1] << 8)
                                      : std::uint32_t(q[0]) | std::uint32_t(q[1]) << 8 |
                                            std::uint32_t(q[2]) << 16 | std::uint32_t(q[3]) << 24;
          const gdi::Pixel a = l_.alpha.max != 0 ? l_.alpha(p) : 0xFF;
          out[x] = (a << 24) | (gdi::Pixel(l_.red(p)) << 16) | (gdi::Pixel(l_.green(p)) << 8) |
                   l_.blue(p);
        }
    }
  }

 private:
  const BmpLayout& l_;
  gdi::Pixel palette_[256] = {};
};

}  // namespace

gdi::HBITMAP DecodeBmp(std::span<const std::uint8_t> bytes, bool& alpha) {
  const BmpLayout l = ReadLayout(bytes);
  alpha = l.alpha.max != 0;
  gdi::UniqueObject<gdi::BitmapObject> fresh(gdi::CreateBitmap(
      std::int32_t(l.width), std::int32_t(l.height),
      l.bits == 32 || alpha ? gdi::PixelFormat::Bits32 : gdi::PixelFormat::Bits24));
  gdi::Surface& surface = fresh->Pixels();
  const BmpRows rows(bytes, l);
  for (std::int64_t y = 0; y < l.height; ++y) {
    const std::int64_t target = l.topDown ? y : l.height - 1 - y;
    rows.Decode(bytes.data() + l.offset + std::uint64_t(y) * l.stride,
                surface.Row(std::int32_t(target)));
  }
  return fresh.release();
}

}  // namespace glintrail::vcl::detail
