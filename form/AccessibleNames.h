#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace form {

// What a screen reader calls a control of the window, and the label that stands beside it.
struct AccessibleName {
    std::size_t control;              // its row in formLayout()
    std::string name;                 // UTF-8, saying what the control sets
    std::optional<std::size_t> label; // the row of the label beside it, if one stands there
};

// The controls whose captions do not say what they set on their own. Buttons and the card-type
// boxes are named by their captions, the page control's tab row by the page in front.
const std::vector<AccessibleName>& accessibleNames();

} // namespace form
