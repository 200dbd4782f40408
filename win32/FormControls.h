#pragma once

#include "win32/Fonts.h"

#include "form/Layout.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace win32 {

// Every control of form::formLayout() as a child window of the main window, one per row, each
// with its standard class. The main window owns them: they go when it is destroyed.
//
// Win32 has no containers: a group box and a page are plain windows that hold their children,
// passing their notifications on to the main window. A page lies beside its page control, over
// the control's display area, so that Tab reaches the row of tabs first and then the page in
// front. The siblings of each parent are stacked in tab order, which is the order in which the
// dialog keys walk them; a label comes just before the control it names, so that its mnemonic
// and a screen reader find that control.
class FormControls {
public:
    FormControls(HWND window, UINT dpi);

    HWND operator[](std::size_t row) const { return windows_.at(row); }
    std::size_t size() const { return windows_.size(); }

    // The control id of a row, and the row of a control id.
    static int idOf(std::size_t row);
    static std::optional<std::size_t> rowOf(int id);

    // Geometry and fonts at dpi: each row's geometry scaled, each page over its control's display
    // area, and what a control drawn later covers cut out of the ones it lies over.
    void place(UINT dpi);

    // Shows the page that the page control (a row) has in front, and hides its other pages.
    void showSelectedPage(std::size_t pageControl);

private:
    std::vector<HWND> windows_;
    std::optional<WindowFonts> fonts_;
};

} // namespace win32
