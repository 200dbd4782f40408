#include "cli/ProgressBar.h"

#include <string>

namespace cli {

namespace {

// One mark per block; a download's erase shares the first one.
constexpr std::size_t BarWidth = config::BlockCount;

const char* caption(transfer::TransferKind kind) {
    return kind == transfer::TransferKind::Download ? "Writing" : "Reading";
}

} // namespace

void ProgressBar::started(transfer::TransferKind kind) {
    kind_ = kind;
    draw(0);
}

void ProgressBar::stepDone(std::size_t done) {
    draw(done);
}

void ProgressBar::finished(transfer::TransferKind, const transfer::TransferOutcome&) {
    if (shown_) {
        terminal_ << '\r' << std::string(BarWidth + 24, ' ') << '\r' << std::flush;
    }
}

void ProgressBar::draw(std::size_t done) {
    if (!shown_) {
        return;
    }
    const std::size_t total = transfer::transferSteps(kind_);
    const std::size_t marks = done * BarWidth / total;
    terminal_ << '\r' << caption(kind_) << " [" << std::string(marks, '#')
              << std::string(BarWidth - marks, ' ') << "] " << done << '/' << total << std::flush;
}

} // namespace cli
