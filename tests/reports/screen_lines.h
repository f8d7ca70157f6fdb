// A screen read back through the kit, one line a control in the order the
// controls were made (which is their tab order), a folder's pages after the
// folder: its class, place and size in pixels, whether it is enabled and
// shown, its font and colours, and what it shows. Pins every control of a
// screen at once, so that rebuilding the screen from another declaration
// shows any control that moved, changed or went missing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/guikit/bars.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/runtime/text.h"

namespace screentest {

inline std::string fontText(const gui::FontP& f)
{
    if (!f) return "-";
    return f->face + " " + std::to_string(f->height) + (f->bold ? " bold" : "");
}

inline std::string joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : ",") + i;
    return out;
}

// What the control shows, with its own colours where it has them.
inline std::string shows(const gui::ControlP& c)
{
    using std::to_string;
    if (auto s = std::dynamic_pointer_cast<gui::TSay>(c))
        return "\"" + s->text() + "\" " + to_string(s->fore()) + "/" + to_string(s->back());
    if (auto g = std::dynamic_pointer_cast<gui::TGet>(c)) return "\"" + g->text() + "\"";
    if (auto b = std::dynamic_pointer_cast<gui::TRBtn>(c))
        return "\"" + b->caption() + "\" radius " + to_string(b->radius());
    if (auto g = std::dynamic_pointer_cast<gui::TGroup>(c)) return "\"" + g->label() + "\" " + to_string(g->fore());
    if (auto r = std::dynamic_pointer_cast<gui::TRadMenu>(c))
        return joined(r->items()) + " #" + to_string(r->nOption());
    if (auto b = std::dynamic_pointer_cast<gui::TComboBox>(c))
        return joined(b->items()) + " #" + to_string(b->position()) + " drop " + to_string(b->dropHeight());
    if (auto f = std::dynamic_pointer_cast<gui::TFolder>(c)) return joined(f->prompts());
    if (auto b = std::dynamic_pointer_cast<gui::TBtnBmp>(c))
        return "\"" + b->caption() + "\" tip \"" + b->toolTip() + "\" message \"" + b->message() + "\" picture \"" +
               b->picture() + "\"" + (b->group() ? " group" : "") + " " + to_string(b->fore()) + "/" +
               to_string(b->back()) + "/" + to_string(b->backOver()) + (b->popup() ? " popup" : "");
    if (auto m = std::dynamic_pointer_cast<gui::TMeterEx>(c)) {
        const gui::TMeterEx::Options o = m->options();
        return std::string(o.vertical ? "vertical" : "across") + " radius " + to_string(o.radius) + " frames " +
               to_string(o.frame1) + "/" + to_string(o.frame2) + " at " + rt::ntoc(o.value) + " of " +
               rt::ntoc(o.total);
    }
    return "";
}

inline void addLines(const gui::ControlP& c, const std::string& indent, std::vector<std::string>& out)
{
    using std::to_string;
    out.push_back(indent + c->className() + " " + to_string(c->x()) + "," + to_string(c->y()) + " " +
                  to_string(c->w()) + "x" + to_string(c->h()) + (c->enabled() ? "" : " disabled") +
                  (c->visible() ? "" : " hidden") + " [" + fontText(c->font()) + "] " + shows(c));
    if (auto f = std::dynamic_pointer_cast<gui::TFolder>(c))
        for (std::size_t p = 0; p < f->aDialogs.size(); ++p) {
            out.push_back(indent + "  page " + to_string(p + 1));
            for (const auto& inner : f->aDialogs[p]->controls()) addLines(inner, indent + "    ", out);
        }
}

// A dialog's title and size, then its controls.
inline std::vector<std::string> screenLines(const gui::DialogP& d)
{
    std::vector<std::string> out{d->title() + " " + std::to_string(d->width()) + "x" + std::to_string(d->height()) +
                                 " [" + fontText(d->font()) + "]"};
    for (const auto& c : d->controls()) addLines(c, "", out);
    return out;
}

// The controls placed on a control (a bar's buttons, says and lists).
inline std::vector<std::string> controlLines(const gui::ControlP& parent)
{
    std::vector<std::string> out;
    for (const auto& c : parent->controls()) addLines(c, "", out);
    return out;
}

// The lines as the source of a list of strings, to write a screen's pin
// from what it shows once.
inline std::string asSource(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines) {
        out += "    \"";
        for (char ch : l) {
            if (ch == '"' || ch == '\\') out += '\\';
            if (static_cast<unsigned char>(ch) >= 0x80) {
                static const char* hex = "0123456789ABCDEF";
                out += "\\x";
                out += hex[(static_cast<unsigned char>(ch) >> 4) & 15];
                out += hex[static_cast<unsigned char>(ch) & 15];
                out += "\" \"";
                continue;
            }
            out += ch;
        }
        out += "\",\n";
    }
    return out;
}

}  // namespace screentest
