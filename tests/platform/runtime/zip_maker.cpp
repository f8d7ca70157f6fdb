/*
 * Builds test ZIP archives with minizip, one member per Entry. Date fields, Unix mode, compression
 * and the data are written as given, and the result reports whether every step succeeded.
 */
#include "zip_maker.h"

#include <minizip/zip.h>

namespace ziptest {

bool makeZip(const std::filesystem::path& file, const std::vector<Entry>& entries)
{
    zipFile zf = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
    if (!zf) return false;
    bool ok = true;
    for (const auto& e : entries) {
        zip_fileinfo zi{};
        zi.tmz_date.tm_year = unsigned(e.year);
        // minizip's tm_mon counts months from 0, so March (3) is stored as 2.
        zi.tmz_date.tm_mon = unsigned(e.month - 1);
        zi.tmz_date.tm_mday = unsigned(e.day);
        zi.tmz_date.tm_hour = unsigned(e.hour);
        zi.tmz_date.tm_min = unsigned(e.minute);
        zi.tmz_date.tm_sec = unsigned(e.second);
        // Unix mode bits go in the high 16 bits of the external attributes.
        zi.external_fa = uLong(e.mode) << 16;
        // A high byte of 3 marks the archive as made on Unix, so readers honour the mode bits. 20
        // is version 2.0. With mode 0, the member looks as if made on a system without mode bits.
        const uLong madeBy = e.mode ? (3u << 8) | 20 : 20;
        // Once a step fails, ok short-circuits the rest for every later entry. The loop still ends
        // and the archive is still closed.
        ok = ok &&
             zipOpenNewFileInZip4_64(zf, e.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr,
                                     e.stored ? 0 : Z_DEFLATED, e.stored ? 0 : 6, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                     Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0, 0) == ZIP_OK &&
             zipWriteInFileInZip(zf, e.data.data(), unsigned(e.data.size())) == ZIP_OK &&
             zipCloseFileInZip(zf) == ZIP_OK;
    }
    // The archive is closed even after a failure, so the handle is released.
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

}  // namespace ziptest
