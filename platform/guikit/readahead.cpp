// Pictures read ahead on threads of their own. Reading a picture (a
// full-screen BMP takes several milliseconds) needs no window, so a program
// that knows what it will show can have it read while it waits for something
// else; TPicture::Load then takes the picture read instead of reading the
// file again, when the file is the same as when the reading began.
#include "platform/guikit/guikit_p.h"

#include <QImageReader>
#include <sys/stat.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/runtime/error.h"

namespace gui {

namespace {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

bool stampOf(const std::string& hostPath, FileStamp& stamp)
{
    struct stat st;
    if (::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

struct Reading {
    bool stamped = false;   // the file was there when the reading began
    FileStamp stamp;
    QImage image;
    bool done = false;
};

// Never destroyed: readings may still be under way while the process ends
// (the quit waits for them, but a process can end without a quit).
struct Readings {
    std::mutex mutex;
    std::condition_variable finished;
    std::map<std::string, std::shared_ptr<Reading>> byPath;
    bool waitsAtQuit = false;
};

Readings& readings()
{
    static Readings* r = new Readings;
    return *r;
}

void waitAll()
{
    Readings& r = readings();
    std::unique_lock lock(r.mutex);
    r.finished.wait(lock, [&] {
        for (const auto& [path, reading] : r.byPath)
            if (!reading->done) return false;
        return true;
    });
}

}  // namespace

QImage detail::readPicture(const std::string& hostPath)
{
    QImageReader reader(pathQ(hostPath));
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

void TPicture::ReadAhead(const std::string& hostPath)
{
    detail::ensureApp();   // the image readers' plug-ins are found through the application
    Readings& r = readings();
    auto reading = std::make_shared<Reading>();
    {
        std::lock_guard lock(r.mutex);
        if (r.byPath.count(hostPath)) return;
        r.byPath[hostPath] = reading;
        if (!r.waitsAtQuit) {
            r.waitsAtQuit = true;
            rt::atQuit(waitAll);   // no reading is left running while the libraries go away
        }
    }
    std::thread([hostPath, reading] {
        FileStamp stamp;
        const bool stamped = stampOf(hostPath, stamp);
        QImage image = stamped ? detail::readPicture(hostPath) : QImage();
        Readings& r = readings();
        {
            std::lock_guard lock(r.mutex);
            reading->stamped = stamped;
            reading->stamp = stamp;
            reading->image = std::move(image);
            reading->done = true;
        }
        r.finished.notify_all();
    }).detach();
}

bool detail::takeReadAhead(const std::string& hostPath, QImage& image)
{
    Readings& r = readings();
    std::shared_ptr<Reading> reading;
    {
        std::unique_lock lock(r.mutex);
        auto it = r.byPath.find(hostPath);
        if (it == r.byPath.end()) return false;
        reading = it->second;
        r.finished.wait(lock, [&] { return reading->done; });
        it = r.byPath.find(hostPath);
        if (it == r.byPath.end() || it->second != reading) return false;   // taken meanwhile
        r.byPath.erase(it);
    }
    FileStamp now;
    if (!reading->stamped || !stampOf(hostPath, now) || !(now == reading->stamp)) return false;
    image = std::move(reading->image);
    return true;
}

}  // namespace gui
