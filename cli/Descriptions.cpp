#include "cli/Descriptions.h"

#include "cli/TextConversion.h"

namespace cli {

namespace {

std::string commandName(reader::Command command) {
    switch (command) {
    case reader::Command::Erase:
        return "the erase";
    case reader::Command::Write:
        return "the write";
    case reader::Command::Read:
        return "the read";
    }
    return "a command";
}

std::string whatHappened(reader::CommandResult result) {
    switch (result) {
    case reader::CommandResult::Ok:
        break;
    case reader::CommandResult::NotSent:
        return "could not be sent: the reader is gone or cannot be opened";
    case reader::CommandResult::ReplyNotRead:
        return "was sent, but its reply could not be read";
    case reader::CommandResult::Refused:
        return "was refused by the reader";
    }
    return "went through";
}

} // namespace

std::string describeFailure(const transfer::TransferFailure& failure) {
    std::string text = commandName(failure.command);
    if (failure.block) {
        text += " of block " + std::to_string(*failure.block);
    }
    return text + " " + whatHappened(failure.result);
}

std::string describeReader(const reader::ReaderCandidate& reader) {
    if (reader.serialNumber.empty()) {
        return reader.path;
    }
    return reader.path + " (serial " + toUtf8(reader.serialNumber) + ")";
}

} // namespace cli
