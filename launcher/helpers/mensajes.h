// The program's own message boxes as the launcher's and the installer's share
// them: the lines shown, the white box they are centred in, the off-screen
// field that takes the keyboard and the information box "Aviso" with its
// "Aceptar" button. Each program's MSGINFOX gives the box its differences.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/guikit/guikit.h"

namespace mensajes {

// The lines a box shows: the given ones without surrounding blanks, the
// empty ones left out, and the length of the longest.
struct Lines {
    std::vector<std::string> shown;
    std::size_t longest = 0;
};
Lines countLines(std::initializer_list<const std::string*> lines);

// The titled white box, 15 pixels a line plus 100 high and as wide as its
// longest line (at least minWidth pixels), its lines centred in "Lucida
// Console" 13, the font it leaves in OFONT.
gui::DialogP messageBox(const std::string& title, const Lines& lines, int minWidth, const gui::WindowP& owner);

// An input field far outside the box: it only takes the keyboard.
void offscreenGet(const gui::DialogP& dlg, const gui::FontP& font);

// What an information box of one program is like.
struct InfoBox {
    gui::WindowP owner;
    int radius = 20;                  // the "Aceptar" button's corners
    // The button is made with "Arial Black" 13 (not bold) of its own; else
    // its styling gives it the font.
    bool buttonFont = false;
    std::function<void(const gui::RBtnP&)> style;   // styles the "Aceptar" button
    // Only the button and Enter close the box (not the close box, not
    // Escape); else any key closes it.
    bool onlyEnter = false;
};

// The information box "Aviso": a beep, the non-empty lines and "Aceptar"
// under them; returns when the box is closed.
void showInfo(const std::string& line1, const std::string& line2, const std::string& line3, const InfoBox& box);

}  // namespace mensajes
