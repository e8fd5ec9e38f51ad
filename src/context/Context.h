#pragma once

#include "context/BrowserState.h"
#include "context/Control.h"
#include "context/ExtractState.h"
#include "context/FindState.h"
#include "context/GridState.h"
#include "context/NameState.h"
#include "context/Viewing.h"
#include "platform/Platform.h"
#include "screen/ColourScheme.h"
#include "screen/Screen.h"

namespace zephyra {

struct ShellState {
    int diskDrives = 1;
    bool commandLinePending = true;
};

// Per-file state that every display of the main menu resets.
struct EditState {
    bool editOn = false;
    int editCell = 1;
    bool backupDone = false;
};

// The one program context: it owns the state records of every subsystem and reaches the host
// only through the platform. A test may build as many as it likes.
struct Context {
    explicit Context(Platform& host)
        : platform(host), screen(host.display, host.keyboard, host.clock, host.speaker, colours) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Platform& platform;
    ColourScheme colours;
    Screen screen;
    ShellState shell;
    NameState names;
    BrowserState browser;
    ReadOnlyState readOnly;
    Viewing viewing;
    GridState grid;
    PageState page;
    EditState edit;
    FindState find;
    ExtractState extract;
    ViewerFeatures features;
};

}  // namespace zephyra
