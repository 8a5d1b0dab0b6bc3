/*
 * Window message numbers of the program. The refresh-databases and refresh-grid messages share the
 * value 1025, so a window receiving 1025 cannot tell them apart by number alone.
 */
#pragma once
// Numbers of the program's window messages.
#include "platform/ui/WindowMessages.h"

inline constexpr int WM_VAK_REFRESH_DATABASES = vak::WM_USER + 1; // 1025
inline constexpr int WM_VAK_REFRESH_GRID = vak::WM_USER + 1;      // 1025, to the breeding-pair lists
inline constexpr int WM_VAK_NO_OWNER = vak::WM_USER + 10001;      // 11025
inline constexpr int WM_VAK_SHOW_NEWS = 11026;
inline constexpr int WM_VAK_SPLASH_VERSION = 11027;
inline constexpr int WM_VAK_GAUGE_MAX = 11028;
inline constexpr int WM_VAK_GAUGE_POS = 11029;
inline constexpr int WM_VAK_GAUGE_STEP = 11030;
inline constexpr int WM_VAK_START_UPDATE_CHECK = 11031;
inline constexpr int WM_VAK_UPDATE_AVAILABLE = 11032;
