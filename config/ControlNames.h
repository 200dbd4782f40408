#pragma once

#include <string>
#include <string_view>

namespace config {

// The name of a control that each format page has, once per page or once per track: head, the
// format as the window writes it (CardFormatNames), tail, and the track's digit when a track is
// given. ("CheckBox", ISO, "SS", 1) is "CheckBoxISOSS1", ("EditPrefix", AAMVA, "", 2) is
// "EditPrefixAAMVA2", ("TabSheet", JIS) is "TabSheetJIS".
std::string formatControlName(std::string_view head, int format, std::string_view tail = {},
                              int track = 0);

} // namespace config
