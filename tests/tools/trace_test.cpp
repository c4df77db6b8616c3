// The glintrail-trace command as a user runs it: pictures in, SVG and JSON out, clear failures.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "glintrail/platform/vcl/graphics.h"

namespace {

namespace fs = std::filesystem;

// Drives the built command-line tool as a child process and compares its exit status, its captured
// text and the files it writes. Trace hands a command line to the shell and packs the result into
// an Outcome, which each test checks. The fixture gives every test a scratch directory that exists
// only while the test runs. Input pictures come from the test data directory or are drawn with
// TBitmap and saved first. Larger tests walk a table of argument strings, so a new case is one
// more row.
struct Outcome {
  int status;
  std::string output;  // standard output and error together
};

// Runs the tool through the shell (so a case may redirect), or a whole command line as given.
Outcome Trace(const std::string& arguments, bool prefixTool = true) {
  // The parentheses matter when the arguments redirect standard output: in "(tool x > /dev/full)
  // 2>&1" the complaint still reaches the pipe, while without them standard error would follow
  // standard output into /dev/full.
  const std::string command =
      "(" + (prefixTool ? std::string(GLINTRAIL_TRACE_EXE) + " " : "") + arguments + ") 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  // No process can exit with -1, so a shell that could not be started fails any comparison with an
  // expected status.
  if (pipe == nullptr) return {-1, ""};
  std::string output;
  char buffer[4096];
  // Drains the pipe to its end before pclose, since closing it early could kill a tool that is
  // still writing.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  const int status = pclose(pipe);
  // pclose returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512, and
  // WEXITSTATUS turns it back into 2.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// search in the caller.
std::string Read(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

const std::string kData = GLINTRAIL_TEST_DATA_DIR;

class TraceToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart; tests within one process
    // take turns with the same name.
    dir = fs::temp_directory_path() / ("glintrail-trace-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  // Removes whatever the test left inside as well, so the next test starts with an empty
  // directory.
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(TraceToolTest, AnAlphaMaskGoesToStandardOutputAsSvg) {
  // White everywhere, opaque on a 6 x 4 block with a 2 x 2 hole: only the alpha selects that.
  const Outcome run = Trace(kData + "/mask-alpha.png");
  EXPECT_EQ(run.status, 0) << run.output;
  // The document has the size of the whole picture, 12 x 8, not that of the 6 x 4 block outlined
  // in it.
  EXPECT_NE(run.output.find("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"12\" height=\"8\""),
            std::string::npos)
      << run.output;
  // Coordinates are pixel edges: columns 2 to 7 give x from 2 to 8. The hole, 4,3 to 6,5, runs the
  // opposite way round, and the even-odd rule leaves it unfilled.
  EXPECT_NE(run.output.find("fill-rule=\"evenodd\" d=\"M2 2H8V6H2ZM4 3V5H6V3Z\""),
            std::string::npos)
      << run.output;
}

TEST_F(TraceToolTest, ALuminanceMaskWithAThresholdToFiles) {
  glintrail::vcl::TBitmap picture;
  picture.SetSize(10, 6);
  picture.Canvas().Brush().SetColor(glintrail::RGB(0, 0, 0));
  picture.Canvas().FillRect({0, 0, 10, 6});
  picture.Canvas().Brush().SetColor(glintrail::RGB(100, 100, 100));  // luminance 100
  // Right and bottom are exclusive: this fills columns 1 to 3 and rows 1 to 2, and its outline has
  // the corners 1,1 and 4,3.
  picture.Canvas().FillRect({1, 1, 4, 3});
  picture.Canvas().Brush().SetColor(glintrail::RGB(200, 200, 200));
  picture.Canvas().FillRect({6, 2, 9, 5});
  picture.SaveToFile((dir / "mask.png").string());
  struct Case {
    std::string threshold;
    std::string points;
  };
  // At 150 only the block of 200 is selected. At 100 the block of exactly 100 joins it, which
  // proves that the threshold itself counts as selected, and a second figure must follow.
  const Case cases[] = {
      {"150", "\"points\":[[6,2],[9,2],[9,5],[6,5]]}]}"},
      {"100", "\"points\":[[1,1],[4,1],[4,3],[1,3]]},{\"closed\":true"},
  };
  for (const Case& c : cases) {
    const Outcome run =
        Trace((dir / "mask.png").string() + " --threshold " + c.threshold + " --json " +
              (dir / "out.json").string() + " --svg " + (dir / "out.svg").string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");  // files only
    const std::string json = Read(dir / "out.json");
    EXPECT_NE(json.find(c.points), std::string::npos) << json;
    // The block of 200 passes both thresholds, so its subpath is expected in each round.
    EXPECT_NE(Read(dir / "out.svg").find("M6 2H9V5H6Z"), std::string::npos);
  }
}

TEST_F(TraceToolTest, FailuresSayWhatWentWrongWithTheirOwnStatus) {
  struct Case {
    std::string arguments;
    int status;
    std::string says;
  };
  // Status 1 goes with files and streams, 2 with the command line. Wrong command lines are refused
  // before a picture is opened, so a.png and b.png need not exist. "--svg=" does carry a value, an
  // empty one, and so gets a different message from a trailing "--threshold".
  const Case cases[] = {
      {kData + "/empty-idat.png", 1, "cannot read " + kData + "/empty-idat.png: "},
      {kData + "/huge-claim.png", 1, "cannot read"},
      {(dir / "missing.png").string(), 1, "cannot read"},
      {kData + "/mask-alpha.png --svg " + (dir / "no" / "such" / "dir.svg").string(), 1,
       "cannot write " + (dir / "no" / "such" / "dir.svg").string() +
           ": No such file or directory"},
      {kData + "/mask-alpha.png --json /dev/full", 1,
       "cannot write /dev/full: No space left on device"},
      {kData + "/mask-alpha.png > /dev/full", 1,
       "cannot write standard output: No space left on device"},
      {dir.string(), 1,
       "cannot read " + dir.string() + ": Cannot read file \"" + dir.string() +
           "\": Is a directory"},
      {"- < /dev/null", 1, "cannot read standard input: Picture is not valid"},
      // Endless streams stop at once when they cannot be a picture.
      {"/dev/zero", 1,
       "cannot read /dev/zero: Cannot read file \"/dev/zero\": Picture is not valid"},
      {"- < /dev/zero", 1,
       "cannot read standard input: Cannot read standard input: Picture is not"},
      // What is asked for cannot be printed: the reason is told.
      {"--help > /dev/full", 1, "cannot write standard output: No space left on device"},
      {"--version > /dev/full", 1, "cannot write standard output: No space left on device"},
      {"--help >&-", 1, "cannot write standard output: Bad file descriptor"},
      {"--threshold=x " + kData + "/mask-alpha.png", 2,
       "the threshold must be a whole number from 0 to 255, not \"x\""},
      {"--svg= " + kData + "/mask-alpha.png", 2, "--svg needs a file"},
      {"a.png b.png", 2, "one mask picture only"},
      {kData + "/mask-alpha.png --threshold 300", 2,
       "the threshold must be a whole number from 0 to 255, not \"300\""},
      {kData + "/mask-alpha.png --threshold", 2, "--threshold needs a value"},
      {"--frobnicate", 2, "unknown option --frobnicate"},
      {"", 2, "no mask picture given"},
  };
  for (const Case& c : cases) {
    const Outcome run = Trace(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
    // The program's name in front ties the message to the tool rather than to the shell.
    EXPECT_NE(run.output.find("glintrail-trace: " + c.says), std::string::npos)
        << c.arguments << "\n"
        << run.output;
  }
}

// The conventions a user types: --name=value, "--" before a name that starts with a dash, "-" for
// standard input, --help and --version.
TEST_F(TraceToolTest, CommonCommandLineConventions) {
  // The copy's name looks like an option, so it is accepted as a bare name only after "--".
  fs::copy_file(kData + "/mask-alpha.png", dir / "-odd.png");
  const std::string svg = "d=\"M2 2H8V6H2ZM4 3V5H6V3Z\"";
  struct Case {
    std::string arguments;
    std::string says;
  };
  const Case cases[] = {
      {"--threshold=128 " + kData + "/mask-alpha.png", svg},
      {"--svg=- -- " + (dir / "-odd.png").string(), svg},
      {"-- -odd.png", svg},
      {"--threshold 1 - < " + kData + "/mask-alpha.png", svg},
      {"--json=- - < " + kData + "/mask-alpha.png", "\"points\":[[2,2],[8,2],[8,6],[2,6]]"},
      {"--help", "usage: glintrail-trace"},
      {"--version", "glintrail-trace 1."},
  };
  for (const Case& c : cases) {
    // The tool's path is spelled out and the prefix turned off because cd has to come first; the
    // relative name -odd.png is found only from that directory.
    const Outcome run =
        Trace("cd " + dir.string() + " && " + std::string(GLINTRAIL_TRACE_EXE) + " " + c.arguments,
              false);
    EXPECT_EQ(run.status, 0) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
  }
}

}  // namespace
