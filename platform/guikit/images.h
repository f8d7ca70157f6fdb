// The GUI kit's image functions: bar codes, bit depths, pictures with an
// alpha channel, saving a picture to a file.
#pragma once

#include <string>

#include "platform/guikit/drawing.h"

namespace gui {

// A bar code of the kind ("QR-CODE"; no other kind is made) holding the
// text, drawn black on white across width x height pixels of a 24-bit
// picture; nullptr for another kind or a text the code cannot hold.
PictureP BarcodeBmp(const std::string& kind, const std::string& text, int width, int height);
// Bits per pixel: 24 for a picture without alpha, 32 with an alpha channel, 0 when empty.
int PictureDepth(const TPicture& picture);
// A new 32-bit picture with an alpha channel (every pixel opaque) made from the picture.
PictureP PictureWithAlpha(const TPicture& picture);
// Saves the picture in the format its file name's extension names (".bmp",
// ".png"); false when it cannot be written.
bool SaveImage(const TPicture& picture, const std::string& hostPath);

}  // namespace gui
