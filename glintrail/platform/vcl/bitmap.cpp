// Bitmaps: size, pixel format, handle ownership, and picture files.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "glintrail/platform/vcl/graphics.h"

#include "glintrail/platform/vcl/picture_files_p.h"

namespace glintrail::vcl {
namespace {

gdi::PixelFormat ToGdi(TPixelFormat f) {
  return f == pf24bit   ? gdi::PixelFormat::Bits24
         : f == pf32bit ? gdi::PixelFormat::Bits32
                        : gdi::PixelFormat::Device;
}

// Low byte first, as BMP files store numbers: 0x1234 becomes 34 12.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

// A canvas on the bitmap's own memory context.
class TBitmap::BitmapCanvas final : public TCanvas {
 public:
  explicit BitmapCanvas(TBitmap& owner) : owner_(owner) {}
  ~BitmapCanvas() override { Free(); }

  // Lets go of the context before the bitmap's handle changes.
  void Free() {
    // The context is detached from the canvas, then the bitmap is deselected, then the context is
    // deleted, so the bitmap is no longer selected anywhere when its owner replaces or frees it.
    if (!HandleAllocated()) return;
    HDC dc = DetachHandle();
    gdi::ResetSelection(dc, gdi::ObjectKind::Bitmap);
    gdi::DeleteDC(dc);
  }

 protected:
  HDC CreateHandle() override {
    HDC dc = gdi::CreateCompatibleDC(nullptr);
    // The bitmap stays selected in this context until Free, which is why Replace and ReleaseHandle
    // call Free first. An empty bitmap still gets a context, with nothing of its own selected.
    if (owner_.Handle() != nullptr) gdi::SelectObject(dc, owner_.Handle());
    return dc;
  }

 private:
  TBitmap& owner_;
};

TBitmap::TBitmap() : canvas_(std::make_unique<BitmapCanvas>(*this)) {}
TBitmap::~TBitmap() {
  // The canvas refers to the bitmap and may have its handle selected, so it goes before the handle
  // does, whatever the order of the members.
  canvas_.reset();
}

std::int32_t TBitmap::Width() const {
  return handle_ ? handle_->Pixels().Width() : 0;
}
std::int32_t TBitmap::Height() const {
  return handle_ ? handle_->Pixels().Height() : 0;
}

TPixelFormat TBitmap::PixelFormat() const {
  if (!handle_) return pfDevice;
  switch (handle_->Format()) {
    case gdi::PixelFormat::Bits24:
      return pf24bit;
    case gdi::PixelFormat::Bits32:
      return pf32bit;
    default:
      return pfDevice;
  }
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  // An empty bitmap has nowhere to keep a format, so it gets a 0 x 0 object; a later SetSize
  // carries that format over.
  if (!handle_) Replace(gdi::CreateBitmap(0, 0));
  handle_->SetFormat(ToGdi(format));
}

TCanvas& TBitmap::Canvas() {
  return *canvas_;
}

void TBitmap::SetSize(std::int32_t w, std::int32_t h) {
  w = std::max(0, w);
  h = std::max(0, h);
  // An unchanged size keeps the handle and does not call OnChange. Without a handle, even 0 x 0
  // goes on and creates one.
  if (handle_ && w == Width() && h == Height()) return;
  HBITMAP fresh = gdi::CreateBitmap(w, h, handle_ ? handle_->Format() : gdi::PixelFormat::Device);
  if (handle_) {
    const gdi::Surface& old = handle_->Pixels();
    // Keeps the overlap at the top left: going from 10 x 10 to 6 x 20 copies 6 pixels of each of
    // 10 rows. The copy must finish before Replace, which lets go of the old pixels.
    for (std::int32_t y = 0; y < std::min(h, old.Height()); ++y)
      std::copy_n(old.Row(y), std::min(w, old.Width()), fresh->Pixels().Row(y));
  }
  Replace(fresh);
}

void TBitmap::Replace(HBITMAP handle) {
  // The canvas lets go of the old handle before it is dropped, and OnChange comes last so that a
  // handler sees the new bitmap.
  canvas_->Free();
  handle_.reset(handle);
  if (OnChange) OnChange();
}

void TBitmap::SetHandle(HBITMAP handle) {
  // Takes ownership of the handle. Setting the one already held does nothing, since Replace would
  // drop the very object it is about to keep.
  if (handle != handle_.get()) Replace(handle);
}

// The caller becomes the owner and must free the handle; the bitmap is left empty, with width and
// height 0.
HBITMAP TBitmap::ReleaseHandle() {
  canvas_->Free();
  return handle_.release();
}

void TBitmap::LoadFromMemory(std::span<const std::uint8_t> bytes) {
  // Decoding comes first, so a picture that fails to decode throws while the old bitmap is still
  // in place.
  Replace(detail::DecodePicture(bytes));
}

namespace {

[[noreturn]] void FileError(const char* what, const std::string& path, int error) {
  throw EInvalidGraphic(std::string(what) + " file \"" + path + "\": " + std::strerror(error));
}

// The whole file, or EInvalidGraphic with the system's reason (a folder, a missing file, a
// read error) and nothing allocated beyond what was read.
std::vector<std::uint8_t> ReadPictureFile(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) FileError("Cannot open", path, errno);
  struct stat info {};
  // Opening a folder for reading can succeed, with only the read failing, so it is refused here
  // with a clear reason. If fstat itself fails, the read goes ahead.
  if (::fstat(::fileno(file.get()), &info) == 0 && S_ISDIR(info.st_mode))
    FileError("Cannot read", path, EISDIR);
  return ReadPictureStream(file.get(), "file \"" + path + "\"");
}

}  // namespace

std::vector<std::uint8_t> ReadPictureStream(std::FILE* stream, const std::string& name,
                                            std::uint64_t limit) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[1 << 16];
  // The first read is short: its bytes say at once whether a picture can follow.
  for (std::size_t want = 8, n; (n = std::fread(buffer, 1, want, stream)) > 0;
       want = sizeof buffer) {
    // Checked before appending, so the collected bytes never exceed the limit. An empty stream
    // skips the loop and returns no bytes without an error.
    if (bytes.size() + n > limit)
      throw EInvalidGraphic("Cannot read " + name + ": more than " + std::to_string(limit) +
                            " bytes, larger than any picture file");
    bytes.insert(bytes.end(), buffer, buffer + n);
    if (!detail::MayBeginPicture(bytes))
      throw EInvalidGraphic("Cannot read " + name +
                            ": Picture is not valid: the file is neither a BMP nor a PNG picture");
  }
  if (std::ferror(stream)) {
    // A zero from fread means either the end or an error. The code is saved before the message is
    // built, as that work may change errno.
    const int error = errno;
    throw EInvalidGraphic("Cannot read " + name + ": " + std::strerror(error));
  }
  return bytes;
}

void TBitmap::LoadFromFile(const std::string& path) {
  LoadFromMemory(ReadPictureFile(path));
}

TMaskPicture LoadMaskPicture(const std::string& path) {
  return LoadMaskPicture(ReadPictureFile(path));
}

TMaskPicture LoadMaskPicture(std::span<const std::uint8_t> bytes) {
  bool alpha = false;
  gdi::UniqueObject<gdi::BitmapObject> bitmap(detail::DecodePicture(bytes, &alpha));
  const gdi::Surface& s = bitmap->Pixels();
  TMaskPicture mask{s.Width(), s.Height(), alpha, {}};
  mask.Values.resize(std::size_t(s.Width()) * std::size_t(s.Height()));
  std::uint8_t* out = mask.Values.data();
  for (std::int32_t y = 0; y < s.Height(); ++y) {
    const gdi::Pixel* row = s.Row(y);
    for (std::int32_t x = 0; x < s.Width(); ++x) {
      const gdi::Pixel p = row[x];
      // Without alpha the mask value is the brightness. The weights add up to 1000 and the 500
      // rounds, so white gives 255 and pure red (299 * 255 + 500) / 1000 = 76; the result always
      // fits a byte.
      const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      *out++ =
          alpha ? std::uint8_t(p >> 24) : std::uint8_t((299 * r + 587 * g + 114 * b + 500) / 1000);
    }
  }
  return mask;
}

namespace {

// The format a file name asks for, by its extension (case ignored).
std::string ExtensionOf(const std::string& path) {
  const std::size_t dot = path.find_last_of('.'), slash = path.find_last_of('/');
  // A dot before the last slash belongs to a folder: "a.b/c" has no extension, and SaveToFile then
  // refuses the name.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  for (char& c : ext)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Written and closed, or EInvalidGraphic with the system's reason: a full device often reports
// only when the buffered bytes are flushed at the close.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) FileError("Cannot write", path, errno);
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  const int error = errno;
  // The close comes first in the condition, so the file is closed even after a failed write. The
  // write's own error was saved above, because the close may overwrite errno.
  if (std::fclose(file) != 0 || !written) FileError("Cannot write", path, written ? errno : error);
}

}  // namespace

void TBitmap::SaveToFile(const std::string& path) const {
  const std::string format = ExtensionOf(path);
  if (format == "png") {
    if (!handle_) throw EInvalidGraphic("Cannot write an empty bitmap as PNG");
    return WriteFile(path, detail::EncodePng(handle_->Pixels()));
  }
  if (format != "bmp")
    throw EInvalidGraphic("Unknown picture format \"" + format + "\": use .bmp or .png");
  WriteBmp(path);
}

void TBitmap::WriteBmp(const std::string& path) const {
  const std::int32_t w = Width(), h = Height();
  if (w == 0 || h == 0) throw EInvalidGraphic("Cannot write an empty bitmap as BMP");
  const int bits = PixelFormat() == pf32bit ? 32 : 24;
  // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 15 bytes, and (120 + 31) /
  // 32 * 4 gives 16.
  const std::uint32_t stride = (std::uint32_t(w) * std::uint32_t(bits) + 31) / 32 * 4;
  const std::uint32_t imageSize = stride * std::uint32_t(h);
  std::vector<std::uint8_t> out;
  // The 54 bytes are the 14-byte file header and the 40-byte bitmap header; the pixels start right
  // after them.
  out.reserve(54 + imageSize);
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + imageSize);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, std::uint32_t(w));
  Put32(out, std::uint32_t(h));  // bottom-up rows
  Put16(out, 1);
  Put16(out, std::uint32_t(bits));
  Put32(out, 0);
  Put32(out, imageSize);
  Put32(out, 3780);  // 96 dpi
  Put32(out, 3780);
  Put32(out, 0);
  Put32(out, 0);
  // The positive height written above promises the bottom row first, and DecodeBmp turns the rows
  // back on that basis.
  for (std::int32_t y = h - 1; y >= 0; --y) {
    const std::size_t rowStart = out.size();
    for (std::int32_t x = 0; x < w; ++x) {
      const gdi::Pixel p = handle_->Pixels().At(x, y);
      out.push_back(std::uint8_t(p));
      out.push_back(std::uint8_t(p >> 8));
      out.push_back(std::uint8_t(p >> 16));
      // The fourth byte is a constant, so the pixel's own alpha is not saved; DecodeBmp also reads
      // such plain 32-bit pixels as opaque.
      if (bits == 32) out.push_back(0xFF);
    }
    out.resize(rowStart + stride, 0);
  }
  WriteFile(path, out);
}

void TBitmap::Assign(const TPersistent& source) {
  const auto* b = dynamic_cast<const TBitmap*>(&source);
  // Any other kind of source goes to the base class, which throws.
  if (b == nullptr) return TPersistent::Assign(source);
  if (b == this) return;
  // The copy is complete before Replace drops the old pixels. An empty source yields a 0 x 0
  // bitmap, not a null handle.
  HBITMAP copy = gdi::CreateBitmap(b->Width(), b->Height(),
                                   b->handle_ ? b->handle_->Format() : gdi::PixelFormat::Device);
  if (b->handle_) copy->Pixels().Pixels() = b->handle_->Pixels().Pixels();
  Replace(copy);
}

}  // namespace glintrail::vcl
