/*
 * Keeps in from_ the moment the last exchange ended, or the pacer began or restarted; each hold
 * waits until from_ plus its pause, so time already spent counts toward it.
 */
#include "form/GapPacer.h"

#include "reader/ReaderProtocol.h"

namespace form {

GapPacer::GapPacer(Clock& clock)
    : clock_(clock)
    , from_(clock.now()) {}

void GapPacer::restart() {
    from_ = clock_.now();
}

void GapPacer::exchangeEnded() {
    from_ = clock_.now();
}

void GapPacer::waitBeforeBlock() {
    holdFor(reader::BlockCommandGap);
}

void GapPacer::pauseAfterFailure() {
    holdFor(FailurePause);
}

void GapPacer::holdFor(std::chrono::milliseconds pause) {
    clock_.holdUntil(from_ + pause);
}

} // namespace form
