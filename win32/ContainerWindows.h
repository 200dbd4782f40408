#pragma once

// What the standard controls need to stand in for the window's containers and keys.

#include "win32/Windows.h"

namespace win32 {

// The class of a page: a plain window that holds its controls and passes their notifications
// on to the main window.
inline constexpr const wchar_t* PageClassName = L"VeltranePage";
void registerPageClass();

// A group box that holds controls passes their notifications on to the main window.
void forwardNotifications(HWND container);

// An edit that Tab leaves unselected when it brings the focus in.
void keepSelectionOnTab(HWND edit);

// A multi-line edit that lets Tab move the focus on instead of typing it.
void passTabOn(HWND edit);

} // namespace win32
