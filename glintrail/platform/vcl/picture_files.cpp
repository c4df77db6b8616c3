// Reading picture files: PNG through libpng straight into the bitmap's rows, BMP by our own
// decoder (bmp_files.cpp). Every damaged, truncated or oversized file
// ends in EInvalidGraphic before anything large is allocated.
#include <png.h>

#include <algorithm>
#include <cstring>

#include "glintrail/platform/vcl/picture_files_p.h"

namespace glintrail::vcl::detail {

void InvalidPicture(const std::string& why) {
  throw EInvalidGraphic("Picture is not valid: " + why);
}

void CheckPictureSize(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) InvalidPicture("it has no pixels");
  if (width > std::uint64_t(INT32_MAX) || height > std::uint64_t(INT32_MAX) ||
      width * height > kMaxPicturePixels)
    InvalidPicture("it is larger than " + std::to_string(kMaxPicturePixels) + " pixels");
}

namespace {

// --- PNG ----------------------------------------------------------------------------------------

// What libpng's callbacks share with the decoding call.
struct PngSource {
  std::span<const std::uint8_t> bytes;
  std::uint64_t imageData = 0;  // the bytes of all IDAT chunks
  std::size_t at = 0;
  char message[256] = {};
};

void PngError(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > source->bytes.size() - source->at) png_error(png, "the file is truncated");
  std::memcpy(out, source->bytes.data() + source->at, count);
  source->at += count;
}

// The rows of a decoded picture: libpng writes them straight into the bitmap. Every C++ object
// lives outside the frame that libpng may jump out of.
struct PngTarget {
  gdi::UniqueObject<gdi::BitmapObject> bitmap;
  std::vector<png_bytep> rows;
};

// Returns false with source.message set when libpng reports an error.
bool ReadPng(png_structp png, png_infop info, PngSource& source, PngTarget& target) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_read_fn(png, &source, PngRead);
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_set_benign_errors(png, 0);  // missing or extra image data is an error, not a warning
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info),
                    height = png_get_image_height(png, info);
  if (width == 0 || height == 0 || std::uint64_t(width) * height > kMaxPicturePixels)
    png_error(png, "the picture is too large");
  // Deflate packs at most 1032 bytes into one: data that would have to unpack further is short.
  const std::uint64_t bitsPerPixel =
      std::uint64_t(png_get_channels(png, info)) * png_get_bit_depth(png, info);
  const std::uint64_t raw = std::uint64_t(height) * (1 + (width * bitsPerPixel + 7) / 8);
  if (raw > 1032 * source.imageData + 64) png_error(png, "the image data is truncated");
  const int colour = png_get_color_type(png, info);
  const bool alpha =
      (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
  png_set_expand(png);  // palettes, low-depth grey and transparency to 8-bit channels
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);  // the surface's byte order: blue, green, red, alpha
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t(width) * 4) png_error(png, "unexpected row size");
  target.bitmap.reset(
      gdi::CreateBitmap(std::int32_t(width), std::int32_t(height),
                        alpha ? gdi::PixelFormat::Bits32 : gdi::PixelFormat::Bits24));
  gdi::Surface& surface = target.bitmap->Pixels();
  target.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    target.rows[y] = reinterpret_cast<png_bytep>(surface.Row(std::int32_t(y)));
  png_read_image(png, target.rows.data());
  png_read_end(png, nullptr);
  return true;
}

// The bytes the IDAT chunks hold, walking the chunks as far as they are whole.
std::uint64_t ImageDataBytes(std::span<const std::uint8_t> bytes) {
  std::uint64_t total = 0;
  for (std::size_t at = 8; at + 8 <= bytes.size();) {
    const std::uint64_t length = (std::uint64_t(bytes[at]) << 24) | (bytes[at + 1] << 16) |
                                 (bytes[at + 2] << 8) | bytes[at + 3];
    // What the file holds of it: a chunk that claims more than is there counts what is there.
    if (std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0)
      total += std::min<std::uint64_t>(length, bytes.size() - at - 8);
    if (length > bytes.size()) break;
    at += 12 + std::size_t(length);
  }
  return total;
}

// libpng's read and info structures for the span of one call.
struct PngReader {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  ~PngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

gdi::HBITMAP DecodePng(std::span<const std::uint8_t> bytes, bool& alpha) {
  PngSource source{bytes, ImageDataBytes(bytes)};
  PngTarget target;
  PngReader reader;
  if (reader.info == nullptr) InvalidPicture("the PNG decoder could not start");
  png_set_error_fn(reader.png, &source, PngError, PngWarning);
  if (!ReadPng(reader.png, reader.info, source, target))
    InvalidPicture(source.message[0] != 0 ? source.message : "the PNG data is damaged");
  alpha = target.bitmap->Format() == gdi::PixelFormat::Bits32;
  return target.bitmap.release();
}

void AppendBytes(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

void NoFlush(png_structp) {}

// Returns false with message set when libpng reports an error.
bool WritePng(png_structp png, png_infop info, const gdi::Surface& surface,
              std::vector<std::uint8_t>& out) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, png_uint_32(surface.Width()), png_uint_32(surface.Height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);                          // the surface's byte order
  png_set_filler(png, 0, PNG_FILLER_AFTER);  // its fourth byte is not written
  for (std::int32_t y = 0; y < surface.Height(); ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(surface.Row(y)));
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const gdi::Surface& surface) {
  if (surface.Width() == 0 || surface.Height() == 0)
    throw EInvalidGraphic("Picture is not valid: a PNG holds at least one pixel");
  PngSource errors{};
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, PngError, PngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  const bool ok = info != nullptr && WritePng(png, info, surface, out);
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  if (!ok) throw EInvalidGraphic(std::string("Cannot write PNG: ") + errors.message);
  return out;
}

namespace {
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}

bool MayBeginPicture(std::span<const std::uint8_t> bytes) {
  const std::size_t png = std::min<std::size_t>(bytes.size(), 8);
  const std::size_t bmp = std::min<std::size_t>(bytes.size(), 2);
  return std::memcmp(bytes.data(), kPngSignature, png) == 0 ||
         std::memcmp(bytes.data(), "BM", bmp) == 0;
}

gdi::HBITMAP DecodePicture(std::span<const std::uint8_t> bytes, bool* alpha) {
  bool hasAlpha = false;
  gdi::HBITMAP bitmap = nullptr;
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0)
    bitmap = DecodePng(bytes, hasAlpha);
  else if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
    bitmap = DecodeBmp(bytes, hasAlpha);
  else
    InvalidPicture("the file is neither a BMP nor a PNG picture");
  if (alpha != nullptr) {
    *alpha = hasAlpha;
  } else if (hasAlpha) {
    for (gdi::Pixel& p : bitmap->Pixels().Pixels())
      p |= gdi::kOpaque;  // pictures are shown opaque
  }
  return bitmap;
}

}  // namespace glintrail::vcl::detail
