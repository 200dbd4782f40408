#pragma once

#include "transfer/Transfer.h"
#include "transfer/VerifiedWrite.h"

#include <cstddef>
#include <optional>
#include <ostream>

namespace cli {

// A transfer's progress as one line redrawn in place on a terminal:
//     Reading [################                ] 16/32
// Drawn only when shown (stderr is a terminal); the line is cleared when the transfer ends, so
// that the messages after it start on a clean line. Inside a verified write the caption says
// which attempt is writing ("Writing", "Retrying", "Restoring") and that a load reads back
// ("Verifying").
class ProgressBar final : public transfer::WriteObserver {
public:
    ProgressBar(std::ostream& terminal, bool shown)
        : terminal_(terminal)
        , shown_(shown) {}

    void started(transfer::TransferKind kind) override;
    void stepDone(std::size_t done) override;
    void finished(transfer::TransferKind kind, const transfer::TransferOutcome& outcome) override;
    void attemptStarted(transfer::AttemptKind kind) override;
    void attemptFinished(const transfer::WriteAttempt& attempt) override;

private:
    void draw(std::size_t done);
    const char* caption() const;

    std::ostream& terminal_;
    const bool shown_;
    transfer::TransferKind kind_ = transfer::TransferKind::Load;
    std::optional<transfer::AttemptKind> attempt_;
};

} // namespace cli
