// The GUI kit: windows, dialogs, controls, menus, fonts, pictures, message
// and wait boxes, over Qt Widgets. Nothing of Qt shows through its headers.
// This header brings them all; the kit's own sources include the one they use.
// What tests take from the kit is in platform/guikit/testing.h.
#pragma once

#include "platform/guikit/application.h"
#include "platform/guikit/boxes.h"
#include "platform/guikit/controls.h"
#include "platform/guikit/dialog.h"
#include "platform/guikit/drawing.h"
#include "platform/guikit/window.h"
