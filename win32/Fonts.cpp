/*
 * Builds the window's two GDI fonts at one DPI from the role's entry in form::fontOf. The
 * constructor makes both at once, and of() returns a handle that the object still owns, so a
 * caller must not delete it or use it after the object goes.
 */
#include "win32/Fonts.h"

#include "win32/Dpi.h"
#include "win32/WideText.h"

#include <algorithm>
#include <stdexcept>

namespace win32 {
namespace {

FontHandle createFont(form::FontRole role, UINT dpi) {
    const form::Font wanted = form::fontOf(role);
    LOGFONTW font{};
    // Negative: the characters' height, without the leading above them.
    font.lfHeight = -scaled(wanted.pixelHeight, dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    // Only the settings edit asks for a fixed pitch; when the named family is missing, the font
    // mapper falls back on a font of that pitch and family.
    font.lfPitchAndFamily = role == form::FontRole::SettingsEdit
                                ? static_cast<BYTE>(FIXED_PITCH | FF_MODERN)
                                : static_cast<BYTE>(VARIABLE_PITCH | FF_SWISS);
    const std::wstring face = wide(wanted.family);
    // The copy takes the name and its terminator but at most 31 characters. A longer name is cut
    // short, and the last element of lfFaceName still holds the zero from the {} initialisation.
    std::copy_n(face.c_str(), std::min<std::size_t>(face.size() + 1, LF_FACESIZE - 1),
                font.lfFaceName);
    FontHandle created(CreateFontIndirectW(&font));
    if (!created) {
        throw std::runtime_error("the window's fonts cannot be made");
    }
    return created;
}

} // namespace

WindowFonts::WindowFonts(UINT dpi)
    : window_(createFont(form::FontRole::Window, dpi))
    , settingsEdit_(createFont(form::FontRole::SettingsEdit, dpi)) {}

HFONT WindowFonts::of(form::FontRole role) const {
    // Any role other than SettingsEdit gets the window font.
    return role == form::FontRole::SettingsEdit ? settingsEdit_.get() : window_.get();
}

} // namespace win32
