#include "cli/ProgressBar.h"

#include <string>

namespace cli {

namespace {

// One mark per block; a download's erase shares the first one.
constexpr std::size_t BarWidth = config::BlockCount;

// Room for the longest caption, the bar and the count, to clear the line.
constexpr std::size_t LineWidth = BarWidth + 24;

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
        terminal_ << '\r' << std::string(LineWidth, ' ') << '\r' << std::flush;
    }
}

void ProgressBar::attemptStarted(transfer::AttemptKind kind) {
    attempt_ = kind;
}

void ProgressBar::attemptFinished(const transfer::WriteAttempt&) {
    attempt_.reset();
}

const char* ProgressBar::caption() const {
    if (kind_ == transfer::TransferKind::Load) {
        return attempt_ ? "Verifying" : "Reading";
    }
    if (attempt_ == transfer::AttemptKind::Retry) {
        return "Retrying";
    }
    return attempt_ == transfer::AttemptKind::Restore ? "Restoring" : "Writing";
}

void ProgressBar::draw(std::size_t done) {
    if (!shown_) {
        return;
    }
    const std::size_t total = transfer::transferSteps(kind_);
    const std::size_t marks = done * BarWidth / total;
    terminal_ << '\r' << caption() << " [" << std::string(marks, '#')
              << std::string(BarWidth - marks, ' ') << "] " << done << '/' << total << std::flush;
}

} // namespace cli
