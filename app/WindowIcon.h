#pragma once

#include <cstdint>
#include <span>

namespace app {

// One render of the window icon, decoded when Veltrane is built: square, 32-bit ARGB with the
// colours premultiplied by alpha, the toolkit's own pixel format, so that showing it decodes
// and converts nothing.
struct IconRender {
    int size;
    const std::uint32_t* pixels; // size * size of them, row by row
};

// The renders of the application icon that the window shows, smallest first.
std::span<const IconRender> windowIconRenders();

} // namespace app
