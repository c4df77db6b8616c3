// The showcase's built-in picture: a 300 x 200 photograph as a 24-bit BMP (see the README).
#pragma once

namespace glintrail::demo {

extern const unsigned char kBuiltinPicture[];
extern const unsigned long kBuiltinPictureSize;

}  // namespace glintrail::demo
