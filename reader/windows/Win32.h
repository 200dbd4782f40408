#pragma once

// The Windows headers of the link, in the order they need each other.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>

#include <hidsdi.h> // with hidpi.h
#include <setupapi.h>
