/*
 * Joins head, the format's window name and tail, then the track's digit when track is positive.
 */
#include "ControlNames.h"

#include "ConfigParameter.h"

namespace config {

std::string formatControlName(std::string_view head, int format, std::string_view tail, int track) {
    std::string name(head);
    // at() throws for a format outside 0 to 3.
    name += CardFormatNames.at(static_cast<std::size_t>(format));
    name += tail;
    if (track > 0) {
        name += std::to_string(track);
    }
    return name;
}

} // namespace config
