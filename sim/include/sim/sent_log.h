#pragma once

#include "logger/files/output_file.h"
#include "sim/transmitter.h"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace compass::sim {

// What the simulator sent, for a test to hold a console's or a recorder's
// output against: one line a frame, its bytes as two hex digits each, spaced,
// then " | " and "whole", "bad checksum", "split" or "run together".
class SentLog {
public:
    static std::variant<SentLog, std::string> create(const std::filesystem::path& file);

    // False, with the reason in error(), once the file cannot be written.
    bool write(const std::vector<SentFrame>& frames);
    const std::string& error() const { return stream_.error(); }

private:
    explicit SentLog(logger::OutputStream stream) : stream_(std::move(stream)) {}
    logger::OutputStream stream_;
};

std::string sentLine(const SentFrame& frame);

} // namespace compass::sim
