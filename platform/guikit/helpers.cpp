// The kit's small helpers: the keyed scrambler, the network-error flag, the
// time since the start and the task list.
#include "platform/guikit/guikit_p.h"

#include <algorithm>

#include <QApplication>
#include <QWidget>

#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/dbf.h"

namespace gui {

namespace {

// Each byte is moved by the key's byte at its position, by a sum over the
// whole key and by the byte before it, so that equal letters do not give
// equal bytes and every letter of the key counts for every byte.
unsigned char shiftOf(const std::string& key, std::size_t i)
{
    unsigned sum = 0x5A;
    for (std::size_t k = 0; k < key.size(); ++k) sum = sum * 31 + (unsigned char)key[k];
    const unsigned char own = key.empty() ? 0 : (unsigned char)key[i % key.size()];
    return (unsigned char)(own + sum + i * 7);
}

}  // namespace

std::string Encrypt(const std::string& text, const std::string& key)
{
    std::string out(text.size(), '\0');
    unsigned char previous = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = (unsigned char)text[i];
        out[i] = char((unsigned char)(c + shiftOf(key, i) + previous));
        previous = c;
    }
    return out;
}

std::string Decrypt(const std::string& scrambled, const std::string& key)
{
    std::string out(scrambled.size(), '\0');
    unsigned char previous = 0;
    for (std::size_t i = 0; i < scrambled.size(); ++i) {
        const unsigned char c = (unsigned char)((unsigned char)scrambled[i] - shiftOf(key, i) - previous);
        out[i] = char(c);
        previous = c;
    }
    return out;
}

// The flag is the table layer's: its opens and appends clear and set it.
bool NetErr() { return rt::netErr(); }
void NetErr(bool on) { rt::setNetErr(on); }

std::string TimeFromStart()
{
    const long s = long(rt::secondsSinceStart());
    return std::to_string(s / 3600) + " hours " + std::to_string(s / 60 % 60) + " mins " + std::to_string(s % 60) +
           " secs ";
}

std::vector<std::string> GetTasks()
{
    std::vector<std::string> out;
    if (!QCoreApplication::instance()) return out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->windowTitle().isEmpty()) out.push_back(detail::fromQ(w->windowTitle()));
    return out;
}

int GetFreeSystemResources(int kind)
{
    static constexpr long kQuota = 10000;   // objects of each kind per process
    const auto freeShare = [](long used) { return int((kQuota - std::clamp(used, 0L, kQuota)) * 100 / kQuota); };
    switch (kind) {
    case 1: return freeShare(DrawingObject::alive());
    case 2: return freeShare(QCoreApplication::instance() ? long(QApplication::allWidgets().size()) : 0L);
    default: return os::availableMemoryPercent();
    }
}

}  // namespace gui
