// glintrail-trace: a mask picture's outline as SVG or JSON.
//
//   glintrail-trace MASK.png [--threshold N] [--svg OUT] [--json OUT]
//
// The mask is the picture's alpha channel when it has one, otherwise its luminance; pixels at or
// above the threshold (default 128) are selected. Without --svg or --json the SVG document goes
// to standard output; "-" as OUT means standard output too. Exit status: 0 done, 1 a file could
// not be read or written, 2 the command line is wrong.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "glintrail/geometry/uGLRoutines.h"

namespace {

using namespace glintrail;

constexpr const char* kUsage =
    "usage: glintrail-trace MASK.png [--threshold N] [--svg OUT] [--json OUT]\n"
    "  Traces the outline of the pixels of MASK (its alpha channel, or its luminance when it has\n"
    "  none) at or above N (0 to 255, default 128) and writes it as an SVG document or JSON\n"
    "  figures; OUT \"-\" is standard output. Without --svg or --json: SVG to standard output.\n";

struct Options {
  std::string mask;
  int threshold = 128;
  std::string svg, json;
};

int Usage(const std::string& problem) {
  std::cerr << "glintrail-trace: " << problem << "\n" << kUsage;
  return 2;
}

// Parses the command line into options; returns an exit status, or -1 to go on.
int Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--threshold" || arg == "--svg" || arg == "--json") {
      if (i + 1 >= argc) return Usage(std::string(arg) + " needs a value");
      const std::string_view value = argv[++i];
      if (arg == "--svg") options.svg = value;
      if (arg == "--json") options.json = value;
      if (arg == "--threshold") {
        int n = -1;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (error != std::errc() || end != value.data() + value.size() || n < 0 || n > 255)
          return Usage("the threshold must be a whole number from 0 to 255, not \"" +
                       std::string(value) + "\"");
        options.threshold = n;
      }
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      return Usage("unknown option " + std::string(arg));
    } else if (options.mask.empty()) {
      options.mask = arg;
    } else {
      return Usage("one mask picture only");
    }
  }
  if (options.mask.empty()) return Usage("no mask picture given");
  if (options.svg.empty() && options.json.empty()) options.svg = "-";
  return -1;
}

bool Write(const std::string& target, const std::string& text) {
  if (target == "-") {
    std::cout << text;
    return bool(std::cout.flush());
  }
  std::ofstream file(target, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (file) return true;
  std::cerr << "glintrail-trace: cannot write " << target << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int status = Parse(argc, argv, options); status >= 0) return status;
  vcl::TMaskPicture mask;
  try {
    mask = vcl::LoadMaskPicture(options.mask);
  } catch (const std::exception& e) {
    std::cerr << "glintrail-trace: cannot read " << options.mask << ": " << e.what() << "\n";
    return 1;
  }
  const std::int32_t w = mask.Width, h = mask.Height;
  gdi::UniqueRgn region(
      RegionFromMask(mask.Values.data(), w, h, w, std::uint8_t(options.threshold)));
  const TPath outline = RegionToTPath(region.get(), false);
  bool written = true;
  if (!options.svg.empty()) written = Write(options.svg, TPathToSvg(outline, w, h)) && written;
  if (!options.json.empty()) written = Write(options.json, TPathToJson(outline) + "\n") && written;
  return written ? 0 : 1;
}
