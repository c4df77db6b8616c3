/*
 * Checks the drawing and picture-file layer: pens, brushes, text and copy modes on a canvas,
 * ownership of bitmap handles, and pictures read from files, memory and streams or written to
 * files. Most file tests save or assemble a picture, load it and compare pixels. Refusals are
 * expected as EInvalidGraphic, and several tests then look at a marked pixel or the width to see
 * that the bitmap kept its former content. The fixture only supplies temporary paths and raw file
 * access, so each test removes the files it creates. The stb writer is compiled in here to make a
 * PNG independently of the bitmap's own saving.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "glintrail/platform/vcl/vcl.h"
#include "support/live_objects.h"

namespace glintrail::vcl {
namespace {

class GraphicsTest : public glintrail::testing::LiveObjectsTest {
 protected:
  // Only builds a path and creates nothing; the process id keeps test processes running at the
  // same time from sharing a file.
  std::filesystem::path Temp(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("glintrail_" + std::to_string(::getpid()) + "_" + name);
  }
  // The empty braces stand for the end-of-stream iterator. A file that cannot be opened gives an
  // empty vector.
  static std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void WriteAll(const std::filesystem::path& p, const std::vector<std::uint8_t>& b) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
};

// The numeric value matters as well as the mapping: a mode inserted before pmNot would move it
// away from 3.
TEST_F(GraphicsTest, PenModesFollowTheirEnumerationOrder) {
  EXPECT_EQ(int(pmNot), 3);
  EXPECT_EQ(MixModeOf(pmNot), gdi::R2_NOT);
  EXPECT_EQ(MixModeOf(pmCopy), gdi::R2_COPYPEN);
  EXPECT_EQ(MixModeOf(pmXor), gdi::R2_XORPEN);
  EXPECT_EQ(MixModeOf(pmNotXor), gdi::R2_NOTXORPEN);
  EXPECT_EQ(MixModeOf(pmMaskPenNot), gdi::R2_MASKPENNOT);
}

TEST_F(GraphicsTest, ANewCanvasHasABlackThinCopyPenAndASolidWhiteBrush) {
  TBitmap bitmap;
  // The canvas is asked for before the bitmap has a size, so pen and brush must be readable on an
  // empty bitmap.
  TCanvas& c = bitmap.Canvas();
  EXPECT_EQ(c.Pen().Color(), clBlack);
  EXPECT_EQ(c.Pen().Width(), 1);
  EXPECT_EQ(c.Pen().Mode(), pmCopy);
  EXPECT_EQ(c.Brush().Color(), clWhite);
  EXPECT_EQ(c.Brush().Style(), bsSolid);
}

TEST_F(GraphicsTest, BitmapsStartWhiteAndKeepTheirPixelsWhenResized) {
  TBitmap bitmap;
  EXPECT_EQ(bitmap.Width(), 0);
  bitmap.SetSize(5, 4);
  EXPECT_EQ(bitmap.Canvas().Pixels(4, 3), clWhite);
  bitmap.Canvas().SetPixels(1, 1, clRed);
  // This mode inverts what is already there and ignores the pen's colour, so the line over white
  // comes out black.
  bitmap.Canvas().Pen().SetMode(pmNot);
  bitmap.Canvas().MoveTo(0, 0);
  bitmap.Canvas().LineTo(3, 0);
  EXPECT_EQ(bitmap.Canvas().Pixels(2, 0), clBlack);  // white inverted
  EXPECT_EQ(bitmap.Canvas().PenPos(), (TPoint{3, 0}));
  // Growing from 5 x 4 to 8 x 8 keeps the old pixels at their coordinates and makes the added area
  // white: 1,1 is old, 7,7 is new.
  bitmap.SetSize(8, 8);
  EXPECT_EQ(bitmap.Canvas().Pixels(1, 1), clRed);
  EXPECT_EQ(bitmap.Canvas().Pixels(7, 7), clWhite);
}

TEST_F(GraphicsTest, HandlesChangeOwnerExplicitly) {
  // Counts are compared with this starting value, so bitmaps alive before the test do not matter.
  const auto bitmaps = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
  gdi::HBITMAP released = nullptr;
  {
    TBitmap bitmap;
    bitmap.SetSize(3, 3);
    bitmap.Canvas().SetPixels(0, 0, clBlue);
    // The caller owns the handle from here on. The bitmap is left empty, and its destructor must
    // not delete what it gave away.
    released = bitmap.ReleaseHandle();
    EXPECT_EQ(bitmap.Width(), 0);
  }
  ASSERT_NE(released, nullptr);
  // One bitmap more than at the start: the released one has outlived the object that made it.
  EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), bitmaps + 1);
  {
    TBitmap other;
    // Ownership passes to this bitmap, whose destructor deletes the handle; the last count is back
    // at its start only if that happens exactly once.
    other.SetHandle(released);
    EXPECT_EQ(other.Width(), 3);
    EXPECT_EQ(other.Canvas().Pixels(0, 0), clBlue);
  }
  EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), bitmaps);
}

TEST_F(GraphicsTest, BmpRoundTripsAt24And32Bits) {
  for (TPixelFormat format : {pf24bit, pf32bit}) {
    TBitmap original;
    original.SetPixelFormat(format);
    // BMP rows fill up to a multiple of 4 bytes: 21 become 24 here, while the 28 bytes of a 32-bit
    // row need nothing.
    original.SetSize(7, 3);  // 7 * 3 bytes: rows need padding at 24 bits
    // Each pixel gets its own colour, so shifted, swapped or upside-down rows cannot pass; the
    // largest values, 180 and 160, still fit a byte.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x)
        original.Canvas().SetPixels(x, y, RGB(std::uint8_t(x * 30), std::uint8_t(y * 80), 77));
    const auto path = Temp("round.bmp");
    original.SaveToFile(path.string());
    TBitmap loaded;
    loaded.LoadFromFile(path.string());
    // Removed before the assertions, which may leave the test early.
    std::filesystem::remove(path);
    ASSERT_EQ(loaded.Width(), 7);
    ASSERT_EQ(loaded.Height(), 3);
    EXPECT_EQ(loaded.PixelFormat(), format);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x)
        EXPECT_EQ(loaded.Canvas().Pixels(x, y), original.Canvas().Pixels(x, y)) << x << "," << y;
  }
}

TEST_F(GraphicsTest, DamagedAndTruncatedFilesThrowAndChangeNothing) {
  TBitmap bitmap;
  bitmap.SetSize(2, 2);
  bitmap.Canvas().SetPixels(0, 0, clRed);
  const auto path = Temp("good.bmp");
  TBitmap source;
  source.SetSize(40, 30);
  source.SaveToFile(path.string());
  std::vector<std::uint8_t> bytes = ReadAll(path);
  std::filesystem::remove(path);

  // 200 bytes take in the headers but only part of the 40 x 30 pixels, so the size is readable and
  // the data falls short.
  const std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + 200);
  EXPECT_THROW(bitmap.LoadFromMemory(truncated), EInvalidGraphic);
  // These bytes begin neither like a BMP nor like a PNG.
  std::vector<std::uint8_t> garbage(100, 0x5A);
  EXPECT_THROW(bitmap.LoadFromMemory(garbage), EInvalidGraphic);
  EXPECT_THROW(bitmap.LoadFromFile(Temp("missing.bmp").string()), EInvalidGraphic);
  // The same bitmap went through all three failures, so one look at the end covers them together.
  EXPECT_EQ(bitmap.Width(), 2);
  EXPECT_EQ(bitmap.Canvas().Pixels(0, 0), clRed);
}

// The file name's extension chooses the format; an unknown one is refused.
TEST_F(GraphicsTest, SavingFollowsTheFileNamesFormat) {
  TBitmap original;
  original.SetSize(5, 3);
  original.Canvas().SetPixels(4, 2, RGB(10, 200, 30));
  for (const char* name : {"saved.png", "SAVED.PNG", "saved.bmp"}) {
    const auto path = Temp(name);
    original.SaveToFile(path.string());
    const std::vector<std::uint8_t> bytes = ReadAll(path);
    // Stops here if the file is too short, before its second byte is read.
    ASSERT_GE(bytes.size(), 8u);
    // The second byte tells the formats apart: a PNG starts with 0x89 and 'P', a BMP with 'B' and
    // 'M'. The upper-case name must give a PNG too.
    EXPECT_EQ(bytes[1] == 'P', std::string(name).find(".bmp") == std::string::npos) << name;
    TBitmap loaded;
    loaded.LoadFromFile(path.string());
    std::filesystem::remove(path);
    EXPECT_EQ(loaded.Width(), 5);
    EXPECT_EQ(loaded.Canvas().Pixels(4, 2), RGB(10, 200, 30)) << name;
  }
  EXPECT_THROW(original.SaveToFile(Temp("saved.gif").string()), EInvalidGraphic);
  EXPECT_THROW(original.SaveToFile(Temp("no-extension").string()), EInvalidGraphic);
}

// Picture files kept as regression inputs: each damaged or lying file is refused, with the
// bitmap left as it was; a valid one the old check refused loads.
TEST_F(GraphicsTest, PictureFilesThatLieAreRefusedAndHonestOnesLoad) {
  const struct {
    const char* file;
    std::int32_t width, height;  // 0: refused
  } cases[] = {
      {"reserved-deflate-block.png", 0, 0},  // a deflate block of the reserved type 3
      {"empty-idat.png", 0, 0},
      {"huge-claim.png", 0, 0},       // 16000 x 16000 from a thousand bytes
      {"lie-compression.bmp", 0, 0},  // compression 0x80000000, 16000 x 16000
      {"zero-height.bmp", 0, 0},
      {"core-cut.bmp", 0, 0},      // 12-byte header, no pixels
      {"core-huge.bmp", 0, 0},     // 12-byte header, 23000 x 23000
      {"core-30x20.bmp", 30, 20},  // 12-byte header, 24 bits, complete
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Every case starts with a fresh bitmap holding one red pixel, which shows whether a refused
    // file left a trace.
    TBitmap bitmap;
    bitmap.SetSize(2, 2);
    bitmap.Canvas().SetPixels(0, 0, clRed);
    const std::string path = std::string(GLINTRAIL_TEST_DATA_DIR) + "/" + c.file;
    if (c.width == 0) {
      EXPECT_THROW(bitmap.LoadFromFile(path), EInvalidGraphic);
      EXPECT_EQ(bitmap.Width(), 2);
      EXPECT_EQ(bitmap.Canvas().Pixels(0, 0), clRed);
    } else {
      bitmap.LoadFromFile(path);
      EXPECT_EQ(bitmap.Width(), c.width);
      EXPECT_EQ(bitmap.Height(), c.height);
    }
  }
}

TEST_F(GraphicsTest, LoadsPalettedBmpAndPng) {
  // a 2 x 2 BMP of 8 bits with a two-colour palette
  std::vector<std::uint8_t> bmp{'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,  // file header
                                40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0, 8, 0,
                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255,
                                0,             // palette 0: red
                                               // (B, G, R, 0)
                                255, 0, 0, 0,  // palette 1: blue
                                0, 1, 0, 0,    // bottom row: red, blue
                                1, 1, 0, 0};   // top row: blue, blue
  // The sizes add up to the 70 bytes declared: 14 and 40 for the headers and 8 for the palette
  // make the pixel offset 62, then come two rows of 2 indices, each filled up to 4 bytes.
  TBitmap paletted;
  paletted.LoadFromMemory(bmp);
  // A positive height means that rows are stored bottom up: the first stored row, 0 and 1, is y =
  // 1, and the second, 1 and 1, is y = 0.
  EXPECT_EQ(paletted.Canvas().Pixels(0, 1), clRed);
  EXPECT_EQ(paletted.Canvas().Pixels(1, 1), clBlue);
  EXPECT_EQ(paletted.Canvas().Pixels(0, 0), clBlue);

  const std::uint8_t rgb[] = {10, 20, 30, 40, 50, 60};
  const auto path = Temp("tiny.png");
  // Two pixels of 3 channels make a row of 6 bytes, the last argument.
  ASSERT_NE(stbi_write_png(path.string().c_str(), 2, 1, 3, rgb, 6), 0);
  TBitmap png;
  png.LoadFromFile(path.string());
  std::filesystem::remove(path);
  EXPECT_EQ(png.PixelFormat(), pf24bit);
  // Three different channel values reveal an exchange of red and blue.
  EXPECT_EQ(png.Canvas().Pixels(1, 0), RGB(40, 50, 60));
}

// Every kind of BMP, as other encoders write it (tests/data/bmp/make.sh), decodes to the
// picture it was made from; alpha counts for a mask only where the file has an alpha mask.
TEST_F(GraphicsTest, BmpsOfEveryKindDecodeToTheirSourcePicture) {
  const struct {
    const char* file;
    const char* source;
    // Four bits give 16 levels that lie 17 apart (255 / 15); five bits give 32 levels about 8
    // apart (255 / 31).
    int tolerance;  // per channel: the encoder cuts 16-bit channels to 4 to 6 bits by truncation
    bool alpha;
  } cases[] = {
      {"p1-core.bmp", "two.png", 0, false},
      {"p1-info.bmp", "two.png", 0, false},
      {"p4-core.bmp", "five.png", 0, false},
      {"p4-info.bmp", "five.png", 0, false},
      {"p4-info-top-down.bmp", "five.png", 0, false},
      {"p8-core.bmp", "many.png", 0, false},
      {"p8-core-short.bmp", "many.png", 0, false},  // 24 palette entries
      {"p8-info.bmp", "many.png", 0, false},
      {"p8-info-short.bmp", "five.png", 0, false},  // 5 palette entries
      {"rgb555-plain.bmp", "five.png", 8, false},
      {"rgb555-v5.bmp", "five.png", 8, false},
      {"rgb565-v5.bmp", "five.png", 8, false},
      {"rgb24.bmp", "five.png", 0, false},
      {"rgb24-top-down.bmp", "five.png", 0, false},
      {"rgbx32-plain.bmp", "alpha.png", 0, false},  // the fourth byte is not alpha
      {"argb32-v5.bmp", "alpha.png", 0, true},
      {"argb32-v5-top-down.bmp", "alpha.png", 0, true},
      {"argb4444-v5.bmp", "alpha.png", 17, true},
  };
  const std::string dir = std::string(GLINTRAIL_TEST_DATA_DIR) + "/bmp/";
  // Compares the lowest byte only, so callers shift the wanted channel down first. The bytes
  // become int before subtracting because an unsigned 3 - 5 would wrap instead of giving -2.
  const auto near = [](std::uint32_t a, std::uint32_t b, int tolerance) {
    return std::abs(int(a & 0xFF) - int(b & 0xFF)) <= tolerance;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TBitmap bmp, png;
    // A file that does not load ends the whole test here, and the rows after it are not tried.
    ASSERT_NO_THROW(bmp.LoadFromFile(dir + c.file));
    png.LoadFromFile(dir + c.source);
    ASSERT_EQ(bmp.Width(), png.Width());
    ASSERT_EQ(bmp.Height(), png.Height());
    for (int y = 0; y < png.Height(); ++y)
      for (int x = 0; x < png.Width(); ++x) {
        const TColor a = bmp.Canvas().Pixels(x, y), b = png.Canvas().Pixels(x, y);
        EXPECT_TRUE(near(a, b, c.tolerance) && near(a >> 8, b >> 8, c.tolerance) &&
                    near(a >> 16, b >> 16, c.tolerance))
            << x << "," << y << ": " << std::hex << a << " for " << b;
      }
    const TMaskPicture mask = LoadMaskPicture(dir + c.file),
                       reference = LoadMaskPicture(dir + c.source);
    EXPECT_EQ(mask.FromAlpha, c.alpha);
    // The loop below indexes both masks by the same number, so the sizes must agree first.
    ASSERT_EQ(mask.Values.size(), reference.Values.size());
    // Values are compared only if both masks come from the same kind of source. For
    // rgbx32-plain.bmp the mask is luminance; if its source yields alpha, the two have nothing in
    // common and are skipped.
    for (std::size_t i = 0; i < mask.Values.size(); ++i)
      EXPECT_TRUE(c.alpha != reference.FromAlpha ||
                  near(mask.Values[i], reference.Values[i], c.tolerance))
          << i << ": " << int(mask.Values[i]) << " for " << int(reference.Values[i]);
  }
  TBitmap bitmap;
  // A pixel index beyond the palette has no colour, and the file is refused as a whole.
  EXPECT_THROW(bitmap.LoadFromFile(dir + "bad-index-past-palette.bmp"), EInvalidGraphic);
}

// A folder or an unreadable name is refused as a picture, with the system's reason.
TEST_F(GraphicsTest, AFolderIsNotAPicture) {
  // The folder carries a picture's extension, so its name gives no reason to refuse it.
  const auto dir = Temp("folder.bmp");
  std::filesystem::create_directories(dir);
  TBitmap bitmap;
  try {
    bitmap.LoadFromFile(dir.string());
    // Reached only if nothing was thrown; try and catch are used because the message has to be
    // examined as well.
    ADD_FAILURE() << "a folder loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(std::string(e.what()).find("Is a directory"), std::string::npos) << e.what();
  }
  EXPECT_THROW(LoadMaskPicture(dir.string()), EInvalidGraphic);
  std::filesystem::remove(dir);
  try {
    bitmap.LoadFromFile(Temp("missing.png").string());
    ADD_FAILURE() << "a missing file loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
  }
}

// Streams are read to their end, but never without bound: what cannot begin a picture stops at
// its first bytes, and a stream that goes on past the limit stops there.
TEST_F(GraphicsTest, PictureStreamsStopWhereNoPictureCanBe) {
  // Returns the exception's text. A read that ends normally gives "no error", which matches no
  // expected message.
  const auto message = [](auto&& read) {
    try {
      read();
    } catch (const EInvalidGraphic& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  // An endless device that is no picture: refused at its first bytes.
  std::FILE* zero = std::fopen("/dev/zero", "rb");
  ASSERT_NE(zero, nullptr);
  EXPECT_NE(message([&] {
              ReadPictureStream(zero, "the zeros");
            }).find("Cannot read the zeros: Picture is not valid"),
            std::string::npos);
  // Eight bytes are the length of a PNG signature, the most a reader needs to rule out both
  // formats.
  EXPECT_LE(std::ftell(zero), 8);
  std::fclose(zero);
  // A PNG's signature and then endless zeros: it stops past the limit.
  std::FILE* endless = popen("printf '\\211PNG\\r\\n\\032\\n'; cat /dev/zero", "r");
  ASSERT_NE(endless, nullptr);
  // The signature passes the first check, so only the limit can end this read; 1 << 20 is the
  // 1048576 in the message.
  EXPECT_EQ(message([&] { ReadPictureStream(endless, "the pipe", 1 << 20); }),
            "Cannot read the pipe: more than 1048576 bytes, larger than any picture file");
  // Closing the read end makes the endless cat fail on its next write, so the wait inside pclose
  // comes to an end.
  pclose(endless);
  // Within the limit, every byte (a picture's signature at the front).
  std::FILE* file = std::tmpfile();
  // 2 + 200000 bytes are exactly the limit passed below: a stream as long as the limit is still
  // accepted.
  const std::string bytes = std::string("BM") + std::string(200000, 'x');
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  // Needed between writing and reading the same stream, and it puts the position back to the first
  // byte.
  std::rewind(file);
  const std::vector<std::uint8_t> read = ReadPictureStream(file, "a file", 200002);
  EXPECT_EQ(std::string(read.begin(), read.end()), bytes);
  std::fclose(file);
}

// Saving reports a full device, which often shows only when the file is closed, and refuses an
// empty bitmap in either format.
TEST_F(GraphicsTest, SavingReportsWhatWasNotWritten) {
  ASSERT_TRUE(std::filesystem::exists("/dev/full"));
  TBitmap small, empty;
  small.SetSize(3, 2);
  for (const char* name : {"full.bmp", "full.png"}) {
    const auto link = Temp(name);
    // The link gives the full device a name with an extension that saving accepts.
    std::filesystem::create_symlink("/dev/full", link);
    try {
      small.SaveToFile(link.string());
      ADD_FAILURE() << name << " reported as written";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find("No space left"), std::string::npos) << e.what();
    }
    // Removes the link, not the device. It has to go before the next lines, which use the same
    // name and expect no file there.
    std::filesystem::remove(link);
    EXPECT_THROW(empty.SaveToFile(Temp(name).string()), EInvalidGraphic) << name;
    // An empty bitmap must be refused before the target file is created.
    EXPECT_FALSE(std::filesystem::exists(Temp(name))) << name;
  }
  // A width without a height is just as empty.
  empty.SetSize(4, 0);
  EXPECT_THROW(empty.SaveToFile(Temp("empty.bmp").string()), EInvalidGraphic);
}

// The CRC-32 that PNG chunks carry, computed bit by bit: the register starts as all ones and is
// inverted at the end, so zero bytes of input give 0.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    // 0u - (crc & 1) is all ones if the bit shifted out is 1 and zero otherwise, so the polynomial
    // is applied only for a 1.
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// A PNG that declares 16384 x 16384 pixels and 64 MiB of image data but holds 8 bytes is refused
// by what the file holds, before the picture's gigabyte is allocated.
TEST_F(GraphicsTest, APngIsMeasuredByTheDataItHoldsNotByWhatItClaims) {
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Appends one chunk: length, type, data, checksum. The length is passed separately from the data
  // so that a chunk can claim more than it holds.
  const auto chunk = [&](const char* type, std::vector<std::uint8_t> data, std::uint32_t length) {
    // PNG numbers have their highest byte first: 13 is written as 0, 0, 0, 13.
    for (int s = 24; s >= 0; s -= 8)
      png.push_back(std::uint8_t(length >> s));
    // The checksum covers type and data but not the length, so it starts here.
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    const std::uint32_t crc = Crc32(png.data() + start, png.size() - start);
    for (int s = 24; s >= 0; s -= 8)
      png.push_back(std::uint8_t(crc >> s));
  };
  chunk("IHDR", {0, 0, 0x40, 0, 0, 0, 0x40, 0, 8, 0, 0, 0, 0}, 13);  // 16384², grey, 8 bits
  chunk("IDAT", {0x78, 0x9C, 0, 0, 0, 0, 0, 0}, 64u << 20);          // claims 64 MiB
  TBitmap bitmap;
  try {
    bitmap.LoadFromMemory(png);
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidGraphic& e) {
    // The wording shows that the missing data was the reason, not a failed allocation.
    EXPECT_NE(std::string(e.what()).find("image data is truncated"), std::string::npos) << e.what();
  }
  EXPECT_EQ(bitmap.Width(), 0);
}

TEST_F(GraphicsTest, CanvasDrawsBitmapsThroughItsCopyMode) {
  TBitmap picture, mask, target;
  picture.SetSize(2, 2);
  picture.Canvas().SetPixels(0, 0, RGB(1, 2, 3));
  mask.SetSize(1, 1);
  mask.Canvas().SetPixels(0, 0, clBlack);
  target.SetSize(4, 4);
  // The black mask, stretched from 1 x 1 to 2 x 2, turns the target's white corner black, because
  // white AND black is black.
  target.Canvas().SetCopyMode(cmSrcAnd);
  target.Canvas().StretchDraw({0, 0, 2, 2}, mask);
  // OR over black yields the picture itself: 0,0 becomes 1,2,3 and 1,1 the picture's white.
  // Without the black underneath, white OR any colour would stay white.
  target.Canvas().SetCopyMode(cmSrcPaint);
  target.Canvas().Draw(0, 0, picture);
  EXPECT_EQ(target.Canvas().Pixels(0, 0), RGB(1, 2, 3));
  EXPECT_EQ(target.Canvas().Pixels(1, 1), clWhite);
  // Lies outside both drawings and keeps the target's initial white.
  EXPECT_EQ(target.Canvas().Pixels(3, 3), clWhite);
}

TEST_F(GraphicsTest, CanvasTextIsDrawnInTheFontColour) {
  TBitmap b;
  b.SetSize(60, 30);
  b.Canvas().Font().SetName("DejaVu Sans");
  b.Canvas().Font().SetSize(14);
  // 14 points at 96 pixels per inch are 14 * 96 / 72 = 18.67, rounded to 19; the negative sign
  // follows the GDI convention for character height.
  EXPECT_EQ(b.Canvas().Font().Height(), -19);
  b.Canvas().Font().SetColor(clRed);
  // Keeps the text's background from being painted with the brush.
  b.Canvas().Brush().SetStyle(bsClear);
  b.Canvas().TextOut(2, 2, "Hi");
  // Only pixels of exactly the font's colour are counted, so blended edges would not add to the
  // number.
  int red = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x)
      red += b.Canvas().Pixels(x, y) == clRed;
  EXPECT_GT(red, 20);
  EXPECT_GT(b.Canvas().TextWidth("Hi"), 10);
}

}  // namespace
}  // namespace glintrail::vcl
