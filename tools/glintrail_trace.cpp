// glintrail-trace: a mask picture's outline as SVG or JSON.
//
//   glintrail-trace [--threshold N] [--svg OUT] [--json OUT] [--] MASK
//
// The mask is the picture's alpha channel when it has one, otherwise its luminance; pixels at or
// above the threshold (default 128) are selected. Without --svg or --json the SVG document goes
// to standard output; "-" as OUT means standard output too, and "-" as MASK standard input.
// Exit status: 0 done, 1 a file could not be read or written (the reason is told), 2 the
// command line is wrong.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "glintrail/geometry/uGLRoutines.h"

namespace {

using namespace glintrail;

constexpr const char* kUsage =
    "usage: glintrail-trace [--threshold N] [--svg OUT] [--json OUT] [--] MASK\n"
    "  Traces the outline of the pixels of MASK (a PNG or BMP picture: its alpha channel, or its\n"
    "  luminance when it has none) at or above N (0 to 255, default 128) and writes it as an SVG\n"
    "  document or JSON figures. MASK \"-\" reads standard input; OUT \"-\" is standard output.\n"
    "  Without --svg or --json: SVG to standard output. Options also take the form --svg=OUT.\n"
    "  --help, --version: print and exit.\n";

struct Options {
  std::string mask;
  int threshold = 128;
  std::string svg, json;
};

int Usage(const std::string& problem) {
  std::fprintf(stderr, "glintrail-trace: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

void Complain(const char* what, const std::string& name, int error) {
  std::fprintf(stderr, "glintrail-trace: cannot %s %s: %s\n", what, name.c_str(),
               std::strerror(error));
}

// Prints a text asked for (--help, --version); a stream that cannot take it is told.
int Print(const std::string& text) {
  errno = 0;
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  Complain("write", "standard output", errno != 0 ? errno : EIO);
  return 1;
}

// The value of an option that takes one, from "--name=value" or the next argument.
bool TakeValue(int argc, char** argv, int& i, std::string_view& value) {
  const std::string_view arg = argv[i];
  if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
    value = arg.substr(eq + 1);
    return true;
  }
  if (i + 1 >= argc) return false;
  value = argv[++i];
  return true;
}

// Parses the command line into options; returns an exit status, or -1 to go on.
int Parse(int argc, char** argv, Options& options) {
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
      if (!options.mask.empty()) return Usage("one mask picture only");
      options.mask = arg;
      if (options.mask.empty()) return Usage("the mask picture's name is empty");
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--help" || arg == "-h") {
      return Print(kUsage);
    } else if (arg == "--version") {
      return Print(std::string("glintrail-trace ") + GLINTRAIL_VERSION + "\n");
    } else {
      std::string_view value;
      const std::string_view name = arg.substr(0, arg.find('='));
      if (name != "--threshold" && name != "--svg" && name != "--json")
        return Usage("unknown option " + std::string(name));
      if (!TakeValue(argc, argv, i, value)) return Usage(std::string(name) + " needs a value");
      if (name != "--threshold" && value.empty()) return Usage(std::string(name) + " needs a file");
      if (name == "--svg") options.svg = value;
      if (name == "--json") options.json = value;
      if (name == "--threshold") {
        int n = -1;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (error != std::errc() || end != value.data() + value.size() || n < 0 || n > 255)
          return Usage("the threshold must be a whole number from 0 to 255, not \"" +
                       std::string(value) + "\"");
        options.threshold = n;
      }
    }
  }
  if (options.mask.empty()) return Usage("no mask picture given");
  if (options.svg.empty() && options.json.empty()) options.svg = "-";
  return -1;
}

// Writes the text and says why when it cannot: a missing folder, a full device (which often
// shows only at the flush or the close).
bool Write(const std::string& target, const std::string& text) {
  const bool toStdout = target == "-";
  std::FILE* file = toStdout ? stdout : std::fopen(target.c_str(), "wb");
  const std::string name = toStdout ? "standard output" : target;
  if (file == nullptr) {
    Complain("write", name, errno);
    return false;
  }
  errno = 0;
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
  int error = errno;
  if (!toStdout && std::fclose(file) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) Complain("write", name, error != 0 ? error : EIO);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int status = Parse(argc, argv, options); status >= 0) return status;
  vcl::TMaskPicture mask;
  const bool fromStdin = options.mask == "-";
  try {
    mask = fromStdin ? vcl::LoadMaskPicture(vcl::ReadPictureStream(stdin, "standard input"))
                     : vcl::LoadMaskPicture(options.mask);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "glintrail-trace: cannot read %s: %s\n",
                 fromStdin ? "standard input" : options.mask.c_str(), e.what());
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
