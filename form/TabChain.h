#pragma once

#include <cstddef>
#include <vector>

namespace form {

// The children of a parent row (form::WindowRow for the window) that take part in the tab
// chain, in tab order.
std::vector<std::size_t> tabOrderOf(std::size_t parent);

// The whole window's tab chain as the Tab key walks it: per parent by tab order, containers
// entered in place, and a page control's row (standing for its row of tabs) before the controls
// of its pages, of which only the page in front is reachable.
const std::vector<std::size_t>& windowTabChain();

} // namespace form
