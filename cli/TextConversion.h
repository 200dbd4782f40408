#pragma once

#include "reader/WideText.h"

namespace cli {

// The HID library's wide strings in UTF-8, converted where the link reports them, so that both
// give the same text.
using reader::toUtf8;

} // namespace cli
