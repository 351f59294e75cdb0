#pragma once

#include <QtGlobal>

// How many times the user has pressed a mouse button (or touched the screen) in this
// application so far. A focus change that was asked for before the count moved may no
// longer be what the user wants: the user has clicked somewhere since.
quint64 userPressCount();
