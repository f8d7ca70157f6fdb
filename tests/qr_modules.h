// Checks a QR code picture against the modules the QR library makes of a text.
#pragma once

#include <qrencode.h>

#include <string>

#include "bmp_file.h"

namespace testqr {

// The modules (sampled at their centres) that differ from the library's for
// the text, the picture covering all of them; -1 when the library makes none.
inline int mismatches(const testbmp::Bmp& bmp, const std::string& text)
{
    QRcode* expected = QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M);
    if (!expected) return -1;
    const int n = expected->width, w = bmp.width(), h = bmp.height() < 0 ? -bmp.height() : bmp.height();
    int wrong = 0;
    for (int my = 0; my < n; ++my)
        for (int mx = 0; mx < n; ++mx) {
            const bool dark = expected->data[my * n + mx] & 1;
            wrong += bmp.rgb((2 * mx + 1) * w / (2 * n), (2 * my + 1) * h / (2 * n)) != (dark ? 0x000000u : 0xFFFFFFu);
        }
    QRcode_free(expected);
    return wrong;
}

}  // namespace testqr
