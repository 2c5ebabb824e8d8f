/*
 * Turns each sent frame into one text line, its bytes in hex and a word for how it went out, and
 * writes a batch of such lines to a file in one go.
 */
#include "sim/sent_log.h"

#include "sim/command_names.h"

namespace compass::sim {

std::string sentLine(const SentFrame& frame) {
    std::string line = hexBytes(frame.bytes.data(), frame.bytes.size()) + " | ";
    switch (frame.fault) {
    // A noise burst follows its frame and leaves the bytes intact, so such a frame reads as whole.
    case FrameFault::None:
    case FrameFault::Noise:
        line += "whole";
        break;
    case FrameFault::BadChecksum:
        line += "bad checksum";
        break;
    case FrameFault::Split:
        line += "split";
        break;
    case FrameFault::Merge:
        line += "run together";
        break;
    }
    line += '\n';
    return line;
}

std::variant<SentLog, std::string> SentLog::create(const std::filesystem::path& file) {
    auto stream = logger::OutputStream::create(file);
    if (auto* problem = std::get_if<std::string>(&stream)) {
        return *problem;
    }
    return SentLog(std::move(std::get<logger::OutputStream>(stream)));
}

bool SentLog::write(const std::vector<SentFrame>& frames) {
    std::string text;
    for (const SentFrame& frame : frames) {
        text += sentLine(frame);
    }
    // No frames means no write, which counts as success.
    return text.empty() || stream_.write(text);
}

} // namespace compass::sim
