/*
 * Builds the texts that messages show for transfer failures, readers and shell commands.
 * describeFailure joins a command's name, the block if any and what happened into one sentence,
 * such as "the write of block 5 was refused by the reader". Device strings go through
 * quotedDeviceText, so they are quoted and escaped as a profile's strings are. shellWord quotes a
 * word so that a shown command can be pasted back.
 */
#include "cli/Descriptions.h"

#include "profile/ProfileWriter.h"
#include "reader/WideText.h"

#include <algorithm>
#include <optional>
#include <string_view>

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
    // Reached only for a value outside the listed cases.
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
    // Ok breaks out of the switch to give "went through".
    return "went through";
}

// " of block 5", or nothing for the erase.
std::string ofBlock(std::optional<std::size_t> block) {
    return block ? " of block " + std::to_string(*block) : "";
}

} // namespace

std::string describeFailure(const transfer::TransferFailure& failure) {
    return commandName(failure.command) + ofBlock(failure.block) + " " +
           whatHappened(failure.result);
}

std::string describeFailure(const transfer::AttemptFailure& failure) {
    // A read-back that differs names only the block; value_or(0) shows block 0 when the failure
    // carries no block.
    if (failure.differs()) {
        return "block " + std::to_string(failure.block.value_or(0)) +
               " read back different from what was written";
    }
    // A read inside a verified write is the read-back of what was written, so it is named that way
    // here, unlike in the transfer version above.
    const std::string command =
        failure.command == reader::Command::Read ? "the read-back" : commandName(failure.command);
    return command + ofBlock(failure.block) + " " + whatHappened(*failure.result);
}

std::string quotedDeviceText(const std::wstring& text) {
    // A profile's strings are quoted the same way, and TOML's escapes are JSON's.
    return profile::tomlString(reader::toUtf8(text));
}

std::string describeReader(const reader::ReaderCandidate& reader) {
    if (reader.serialNumber.empty()) {
        return reader.path;
    }
    return reader.path + " (serial " + quotedDeviceText(reader.serialNumber) + ")";
}

std::string shellWord(const std::string& word) {
    // An empty word is never plain, so it comes back as '' rather than vanishing from the command
    // line.
    const bool plain = !word.empty() && std::ranges::all_of(word, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("%+,-./:=@_").find(c) != std::string_view::npos;
    });
    if (plain) {
        return word;
    }
    std::string quoted = "'";
    for (const char c : word) {
        // Inside single quotes nothing is special but the quote itself, so each ' becomes '\''
        // (close, escaped quote, reopen): it's becomes 'it'\''s'.
        quoted += c == '\'' ? "'\\''" : std::string(1, c);
    }
    return quoted + "'";
}

} // namespace cli
