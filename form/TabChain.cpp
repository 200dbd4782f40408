/*
 * Derives the window's tab chain from the layout rows. tabOrderOf picks and orders one parent's
 * children, and appendChain walks them depth-first; windowTabChain runs that walk once from the
 * window and keeps the result.
 */
#include "form/TabChain.h"

#include "form/Layout.h"

#include <algorithm>

namespace form {
namespace {

// Group boxes and pages add no entry of their own; their children are spliced in where the
// container stands, and recursion handles containers nested inside them.
void appendChain(std::size_t parent, std::vector<std::size_t>& chain) {
    const auto& rows = formLayout();
    for (const std::size_t child : tabOrderOf(parent)) {
        switch (rows[child].kind) {
        case ControlKind::GroupBox:
            appendChain(child, chain);
            break;
        case ControlKind::PageControl:
            chain.push_back(child);
            for (const std::size_t page : pagesOf(child)) {
                appendChain(page, chain);
            }
            break;
        default:
            chain.push_back(child);
            break;
        }
    }
}

} // namespace

std::vector<std::size_t> tabOrderOf(std::size_t parent) {
    const auto& rows = formLayout();
    std::vector<std::size_t> children;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].parentRow == parent && rows[row].tabOrder > 0) {
            children.push_back(row);
        }
    }
    // stable_sort keeps rows with equal tabOrder in creation order.
    std::ranges::stable_sort(children, {}, [&rows](std::size_t row) { return rows[row].tabOrder; });
    return children;
}

const std::vector<std::size_t>& windowTabChain() {
    static const std::vector<std::size_t> chain = [] {
        std::vector<std::size_t> links;
        appendChain(WindowRow, links);
        return links;
    }();
    return chain;
}

} // namespace form
