// Outlines and selections out: SVG path data, JSON figures and 8-bit masks.
#include <algorithm>
#include <cstring>
#include <string>

#include "glintrail/geometry/uGLRoutines.h"
#include "glintrail/platform/gdi/region.h"

namespace glintrail {
namespace {

// A figure of a path: points [begin, end), closed when its last point says so.
struct Figure {
  std::size_t begin, end;
  bool closed;
};

std::vector<Figure> FiguresOf(const TPath& path) {
  std::vector<Figure> figures;
  const std::size_t n = std::min(path.Points.size(), path.Types.size());
  for (std::size_t i = 0; i < n; ++i) {
    if ((path.Types[i] & ~PT_CLOSEFIGURE) == PT_MOVETO || figures.empty())
      figures.push_back({i, i, false});
    figures.back().end = i + 1;
    figures.back().closed = (path.Types[i] & PT_CLOSEFIGURE) != 0;
  }
  return figures;
}

void Append(std::string& out, std::int32_t v) {
  out += std::to_string(v);
}

// Twice the signed area; positive for a figure running clockwise on the screen (y down). Each
// cross product of 32-bit points needs 64 bits, their sum more.
__extension__ typedef __int128 Wide;
Wide TwiceArea(const TPath& path, const Figure& f) {
  Wide sum = 0;
  for (std::size_t i = f.begin; i < f.end; ++i) {
    const TPoint a = path.Points[i], b = path.Points[i + 1 < f.end ? i + 1 : f.begin];
    sum += Wide(std::int64_t(a.X) * b.Y) - Wide(std::int64_t(b.X) * a.Y);
  }
  return sum;
}

}  // namespace

std::string TPathToSvgPath(const TPath& path) {
  std::string out;
  for (const Figure& f : FiguresOf(path)) {
    TPoint at = path.Points[f.begin];
    out += 'M';
    Append(out, at.X);
    out += ' ';
    Append(out, at.Y);
    for (std::size_t i = f.begin + 1; i < f.end;) {
      // A curve takes three points, counted from the first of a run of them; a run cut short
      // (a malformed path) goes on as lines, so the data always parses.
      std::size_t run = 0;
      while (i + run < f.end && (path.Types[i + run] & ~PT_CLOSEFIGURE) == PT_BEZIERTO)
        ++run;
      for (std::size_t curves = run / 3; curves > 0; --curves, i += 3) {
        out += 'C';
        for (std::size_t k = 0; k < 3; ++k) {
          out += ' ';
          Append(out, path.Points[i + k].X);
          out += ' ';
          Append(out, path.Points[i + k].Y);
        }
        at = path.Points[i + 2];
      }
      if (i >= f.end) break;
      const TPoint p = path.Points[i++];
      if (p.Y == at.Y) {
        out += 'H';
        Append(out, p.X);
      } else if (p.X == at.X) {
        out += 'V';
        Append(out, p.Y);
      } else {
        out += 'L';
        Append(out, p.X);
        out += ' ';
        Append(out, p.Y);
      }
      at = p;
    }
    if (f.closed) out += 'Z';
  }
  return out;
}

std::string TPathToJson(const TPath& path) {
  std::string out = "{\"fillRule\":\"evenodd\",\"figures\":[";
  bool firstFigure = true;
  for (const Figure& f : FiguresOf(path)) {
    out += firstFigure ? "" : ",";
    firstFigure = false;
    out += "{\"closed\":";
    out += f.closed ? "true" : "false";
    out += ",\"hole\":";
    out += f.closed && TwiceArea(path, f) < 0 ? "true" : "false";
    out += ",\"points\":[";
    for (std::size_t i = f.begin; i < f.end; ++i) {
      out += i == f.begin ? "[" : ",[";
      Append(out, path.Points[i].X);
      out += ',';
      Append(out, path.Points[i].Y);
      out += ']';
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

std::string TPathToSvg(const TPath& path, std::int32_t width, std::int32_t height) {
  const std::string w = std::to_string(std::max(width, 0)), h = std::to_string(std::max(height, 0));
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\">\n<path fill-rule=\"evenodd\" d=\"" +
         TPathToSvgPath(path) + "\"/>\n</svg>\n";
}

void RegionToMask(HRGN region, std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                  std::ptrdiff_t stride) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  for (std::int32_t y = 0; y < height; ++y)
    std::memset(pixels + stride * y, 0, std::size_t(width));
  if (region == nullptr) return;
  for (const pixman_box32_t& b : gdi::RegionBoxes(region)) {
    const std::int32_t x1 = std::max(b.x1, 0), x2 = std::min(b.x2, width);
    if (x1 >= x2) continue;
    for (std::int32_t y = std::max(b.y1, 0); y < std::min(b.y2, height); ++y)
      std::memset(pixels + stride * y + x1, 0xFF, std::size_t(x2 - x1));
  }
}

}  // namespace glintrail
