#pragma once
// Where F12's screenshots go when no setting names a folder: the user's
// pictures folder, as xdg-user-dirs names it, in a folder of dovrel's own.

#include <string>

#include "host/Environment.h"

namespace dovrel::host {

// $XDG_PICTURES_DIR/dovrel (the variable, else user-dirs.dirs in the
// config folder), or ~/Pictures/dovrel when XDG names no pictures folder;
// empty (the current folder) without even a HOME.
std::string DefaultScreenshotFolder(const EnvironmentLookup& lookup);

}  // namespace dovrel::host
