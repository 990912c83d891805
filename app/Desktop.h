// How the app sits on a desktop: where its folders are (the resources at the path the install
// rules give from bin/ to share/quindle, which the build folder mirrors; the per-user folders
// named quindle), the id of its menu entry, and its window icon. Earlier builds kept the
// documents in $XDG_DATA_HOME/Quindle/Quindle; they move in at the first start.
#pragma once
#include "engine/system/System.h"

#ifndef QUINDLE_RESOURCES_BESIDE_PROGRAM
#define QUINDLE_RESOURCES_BESIDE_PROGRAM "../share/quindle"
#endif

namespace quindle {

// The id of the desktop entry, the metainfo and the icon (packaging/).
inline constexpr const char* kDesktopId = "org.quindle.Quindle";
// The window's icon among the resources: 128 pixels, what title bars and task switchers show.
inline constexpr const char* kWindowIcon = "icon/quindle@2x.png";

inline const eng::AppFolders kAppFolders{
    "quindle", QUINDLE_RESOURCES_BESIDE_PROGRAM, "manifest.txt", {"Quindle/Quindle"}, "QuindleDocuments"};
// What the ranking server's log sees of the app.
inline constexpr const char* kUserAgent = "Quindle/1.80";

}  // namespace quindle
