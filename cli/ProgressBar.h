#pragma once

#include "transfer/Transfer.h"

#include <cstddef>
#include <ostream>

namespace cli {

// A transfer's progress as one line redrawn in place on a terminal:
//     Reading [################                ] 16/32
// Drawn only when shown (stderr is a terminal); the line is cleared when the transfer ends, so
// that the messages after it start on a clean line.
class ProgressBar final : public transfer::TransferObserver {
public:
    ProgressBar(std::ostream& terminal, bool shown)
        : terminal_(terminal)
        , shown_(shown) {}

    void started(transfer::TransferKind kind) override;
    void stepDone(std::size_t done) override;
    void finished(transfer::TransferKind kind, const transfer::TransferOutcome& outcome) override;

private:
    void draw(std::size_t done);

    std::ostream& terminal_;
    const bool shown_;
    transfer::TransferKind kind_ = transfer::TransferKind::Load;
};

} // namespace cli
