/*
 * Plays the compass module's end of the line: command bytes go in through receive, which answers
 * with log lines, and nextFrame builds the frames going out. Module25 gathers bytes over several
 * calls, cuts frames out of them and checks each before acting on it, while Module20 takes every
 * byte as a whole command. Both hand a command to the shared outputCommand, which sets the rate
 * and the output mode. In Module25 a command also leaves a status that later frames carry. Its
 * lineQuiet is for when the line has gone silent, and gives up on a frame that was begun but not
 * finished.
 */
#include "sim/module.h"

#include "protocol20/legacy_description.h"
#include "protocol25/description.h"
#include "sim/command_names.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace compass::sim {

namespace {

constexpr std::uint8_t kSync = 0xAA;
// The length byte counts itself and everything after it, but not the two sync bytes. Here that is
// length, address, code and checksum.
constexpr std::uint8_t kCommandLength = 4;
constexpr std::uint8_t kAddressWriteLength = 5;
// Length, address, code and checksum, plus 26 floats of four bytes: 4 + 104.
constexpr std::uint8_t kCoefficientLength = 108;
constexpr std::uint8_t kSetAddressMarker = 0xFF;
// The module samples its sensors at this rate while it collects calibration data.
constexpr double kSamplesPerSecond = 50;
// At the sample rate above this is 100 samples. A run of exactly two seconds is long enough, since
// the test is for less than this.
constexpr auto kShortestSoftIronCalibration = std::chrono::seconds(2);

std::string line(std::span<const std::uint8_t> bytes, const std::string& text) {
    return hexBytes(bytes.data(), bytes.size()) + " | " + text;
}

// Nine significant digits are enough to tell any two floats apart, so logged coefficients can be
// compared exactly. Whole values stay short: 5 gives "5".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// Frames a second of the five rate commands.
std::optional<double> rateOf(CommandCode code) {
    // The names number the commands, not the rates: Rate3 is 5 frames a second. An empty result
    // tells outputCommand to try its other cases.
    switch (code) {
    case CommandCode::Rate1:
        return 1;
    case CommandCode::Rate2:
        return 2;
    case CommandCode::Rate3:
        return 5;
    case CommandCode::Rate4:
        return 10;
    case CommandCode::Rate5:
        return 20;
    default:
        return std::nullopt;
    }
}

} // namespace

Module::Module(const ProtocolDescription& protocol, double startFps, double fpsLimit,
               double turnDegreesPerSecond)
    : protocol_(protocol), fps_(std::min(startFps, fpsLimit)), fpsLimit_(fpsLimit),
      turnDegreesPerSecond_(turnDegreesPerSecond), turntable_(turnDegreesPerSecond) {}

// The note in brackets appears only when the limit cut the rate: with a limit of 12.5, asking for
// 20 gives "12.5 frames a second (20 asked; ...)".
std::string Module::rateText(double asked) const {
    std::string text = number(fps_) + (fps_ == 1 ? " frame a second" : " frames a second");
    if (asked > fps_) {
        text += " (" + number(asked) + " asked; the line carries no more)";
    }
    return text;
}

// An empty result means that the command has nothing to do with output, and the caller then words
// its own answer. A rate command leaves continuous_ alone, and SingleOutput leaves fps_ alone, so
// ContinuousOutput resumes at the rate last set.
std::optional<std::string> Module::outputCommand(CommandCode code) {
    const std::string name(commandName(static_cast<std::uint8_t>(code)));
    if (const auto asked = rateOf(code)) {
        fps_ = std::min(*asked, fpsLimit_);
        return "ok " + name + ": " + rateText(*asked);
    }
    if (code == CommandCode::SingleOutput) {
        continuous_ = false;
        singlePending_ = true;
        return "ok " + name + ": one frame, then none until ContinuousOutput";
    }
    if (code == CommandCode::ContinuousOutput) {
        continuous_ = true;
        return "ok " + name + ": " + rateText(fps_);
    }
    return std::nullopt;
}

// ---- protocol 25 ------------------------------------------------------------

Module25::Module25(std::uint8_t address, double startFps, double fpsLimit, double turn)
    : Module(addressedProtocol(), startFps, fpsLimit, turn), address_(address) {}

std::vector<std::string> Module25::receive(std::span<const std::uint8_t> bytes,
                                           Clock::time_point now) {
    // A frame may be split between calls, so what parse can't finish stays in pending_ for the
    // next one.
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    return parse(now);
}

std::vector<std::string> Module25::lineQuiet() {
    std::vector<std::string> lines;
    // Stray bytes came before anything still in pending_, so their line goes first.
    if (std::string text = flushStray(); !text.empty()) {
        lines.push_back(std::move(text));
    }
    if (pending_.empty()) {
        return lines;
    }
    const std::size_t lead = pending_[0] == 0 ? 1 : 0;
    // parse can leave a lone 00, a lone AA or 00 AA here as a possible start. The size test keeps
    // those from being read past their end.
    const bool synced =
        pending_.size() >= lead + 2 && pending_[lead] == kSync && pending_[lead + 1] == kSync;
    std::string text;
    if (!synced) {
        text = "rejected: no frame start (AA AA)";
    } else if (pending_.size() >= lead + 3) {
        // For AA AA 04 01 the sum is 0 + 2 + 4, so the line says 4 of 6 bytes.
        const std::size_t expected = lead + 2 + pending_[lead + 2];
        text = "rejected: incomplete, " + std::to_string(pending_.size()) + " of " +
               std::to_string(expected) + " bytes";
    } else {
        text = "rejected: incomplete, no length byte";
    }
    lines.push_back(line(pending_, text));
    pending_.clear();
    return lines;
}

std::string Module25::flushStray() {
    if (stray_.empty()) {
        return {};
    }
    std::string text = line(stray_, "rejected: no frame start (AA AA)");
    stray_.clear();
    return text;
}

// Each pass either takes bytes off the front of pending_ or leaves the loop, so it ends with
// pending_ empty or holding the beginning of a possible frame.
std::vector<std::string> Module25::parse(Clock::time_point now) {
    std::vector<std::string> lines;
    while (!pending_.empty()) {
        // A frame starts at AA AA, or at 00 AA AA (the coefficient frame's lead).
        std::size_t start = 0;
        while (start + 1 < pending_.size() &&
               !(pending_[start] == kSync && pending_[start + 1] == kSync)) {
            ++start;
        }
        if (start + 1 >= pending_.size()) {
            // No sync pair yet; a last AA, or 00 AA, may still begin one.
            std::size_t keep = 0;
            if (pending_.back() == kSync) {
                keep = pending_.size() >= 2 && pending_[pending_.size() - 2] == 0 ? 2 : 1;
            } else if (pending_.back() == 0) {
                keep = 1;
            }
            // Strays are collected without a line yet, so one run of noise split over several
            // calls is logged once, when a frame start or quiet ends it.
            stray_.insert(stray_.end(), pending_.begin(), pending_.end() - keep);
            pending_.erase(pending_.begin(), pending_.end() - keep);
            break;
        }
        // For 13 00 AA AA, start is 2 and lead is 1: only 13 is stray, and the 00 stays with the
        // frame.
        const std::size_t lead = start > 0 && pending_[start - 1] == 0 ? 1 : 0;
        stray_.insert(stray_.end(), pending_.begin(), pending_.begin() + (start - lead));
        pending_.erase(pending_.begin(), pending_.begin() + (start - lead));
        if (std::string text = flushStray(); !text.empty()) {
            lines.push_back(std::move(text));
        }
        if (pending_.size() < lead + 3) {
            break;
        }
        const std::uint8_t length = pending_[lead + 2];
        // Checked before waiting for the rest, or a garbled length such as 200 would hold back
        // good frames behind it. Only the bytes up to the length are dropped, so the search goes
        // on right after them.
        if (length != kCommandLength && length != kAddressWriteLength &&
            length != kCoefficientLength) {
            const std::span<const std::uint8_t> head(pending_.data(), lead + 3);
            lines.push_back(
                line(head, "rejected: length byte " + std::to_string(length) + " fits no frame"));
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(lead + 3));
            continue;
        }
        // The longest frame, with its lead byte, is 1 + 2 + 108 = 111 bytes.
        const std::size_t total = lead + 2 + length;
        if (pending_.size() < total) {
            break;
        }
        const ByteBuffer frame(pending_.begin(), pending_.begin() + static_cast<long>(total));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(total));
        lines.push_back(handleFrame(frame, lead, now));
    }
    return lines;
}

// The checksum comes first, as no other field means anything if it fails, then the address.
// Nothing in the module's state changes until all checks have passed. The log line shows the lead
// byte, but the checks work on the body without it.
std::string Module25::handleFrame(const ByteBuffer& frame, std::size_t lead,
                                  Clock::time_point now) {
    const std::span<const std::uint8_t> body = std::span(frame).subspan(lead);
    const std::uint8_t sum = xor8(body.first(body.size() - 1));
    if (sum != body.back()) {
        char text[64];
        std::snprintf(text, sizeof text, "rejected: checksum %02X, the bytes give %02X",
                      body.back(), sum);
        return line(frame, text);
    }
    const std::uint8_t address = body[3];
    if (address != address_) {
        return line(frame, "rejected: address " + std::to_string(address) +
                               ", this module answers to " + std::to_string(address_));
    }

    const std::uint8_t length = body[2];
    if (length == kCommandLength) {
        // Encoding the same address and code again and comparing all the bytes holds the frame to
        // the encoder's own layout.
        const ByteBuffer canonical = encodeCommandFrame(address, body[4]);
        if (!std::equal(body.begin(), body.end(), canonical.begin(), canonical.end())) {
            return line(frame, "rejected: not a command frame");
        }
        return line(frame, command(body[4], now));
    }
    if (length == kAddressWriteLength) {
        if (body[4] != kSetAddressMarker) {
            return line(frame, "rejected: address write without the FF marker");
        }
        const ByteBuffer canonical = encodeAddressWriteFrame(address, body[5]);
        if (!std::equal(body.begin(), body.end(), canonical.begin(), canonical.end())) {
            return line(frame, "rejected: not an address write frame");
        }
        // Like a command, an accepted address write ends a shown status and the wait for
        // coefficients. The local address still holds the old value for the log line.
        status_ = {};
        awaitingCoefficients_ = false;
        address_ = body[5];
        return line(frame, "ok address write: " + std::to_string(address) + " -> " +
                               std::to_string(address_));
    }
    return line(frame, coefficientFrame(frame, lead));
}

std::string Module25::coefficientFrame(const ByteBuffer& frame, std::size_t lead) {
    const std::span<const std::uint8_t> body = std::span(frame).subspan(lead);
    if (body[4] != static_cast<std::uint8_t>(CommandCode::AngleCompWrite)) {
        return "rejected: a 108-byte frame without the AngleCompWrite code";
    }
    std::array<float, kCoefficientCount> values{};
    for (int i = 0; i < kCoefficientCount; ++i) {
        std::uint32_t bits = 0;
        for (int j = 0; j < 4; ++j) {
            // Least significant byte first: 00 00 80 3F gives 3F800000, which is 1.0f.
            bits |= static_cast<std::uint32_t>(body[5 + 4 * i + j]) << (8 * j);
        }
        values[i] = std::bit_cast<float>(bits);
    }
    // The console's own encoder is the layout; the lead byte may be missing.
    const ByteBuffer canonical = encodeCoefficientFrame(body[3], values);
    // The encoder puts the 00 lead first, which body leaves out, so the comparison skips it.
    if (!std::equal(body.begin(), body.end(), canonical.begin() + 1, canonical.end())) {
        return "rejected: not a coefficient frame";
    }
    // A frame refused before this point leaves the flag set, so the coefficients can be sent again
    // without another AngleCompStart.
    if (!awaitingCoefficients_) {
        return "rejected: coefficients without AngleCompStart before them";
    }
    awaitingCoefficients_ = false;
    status_ = {};
    coefficients_ = values;
    std::string text = "ok AngleCompWrite: 26 coefficients stored:";
    for (float value : values) {
        text += ' ';
        text += number(value);
    }
    return text;
}

// AngleCompWrite counts as unknown here because it is valid only in the long frame with its
// coefficients. A rejected code returns before the resets below, so it leaves the status and the
// wait for coefficients as they were.
std::string Module25::command(std::uint8_t code, Clock::time_point now) {
    const std::string name(commandName(code));
    if (name.empty() || code == static_cast<std::uint8_t>(CommandCode::AngleCompWrite)) {
        return "rejected: unknown command code " + std::to_string(code);
    }
    // A calibration result shows in the frames until the next command.
    status_ = {};
    // Any accepted command between AngleCompStart and the coefficients calls off the wait;
    // AngleCompStart itself sets the flag again further down.
    awaitingCoefficients_ = false;
    const auto commandCode = static_cast<CommandCode>(code);
    if (auto text = outputCommand(commandCode)) {
        return *text;
    }
    switch (commandCode) {
    case CommandCode::HardIronCalStart:
        hardIronRunning_ = true;
        return "ok " + name + ": collecting hard-iron data";
    case CommandCode::HardIronCalEnd:
        if (!hardIronRunning_) {
            return "ok " + name + ": no hard-iron calibration was running";
        }
        hardIronRunning_ = false;
        status_.code = static_cast<std::uint8_t>(CalibrationStatus::HardIronDone);
        return "ok " + name + ": frames carry status 209 until the next command";
    case CommandCode::SoftIronCalStart:
    case CommandCode::ManualSoftIronCalStart:
        // Both kinds of start share this one time, and a second start begins the count anew.
        softIronSince_ = now;
        return "ok " + name + ": collecting soft-iron data";
    case CommandCode::SoftIronCalEnd: {
        if (!softIronSince_) {
            return "ok " + name + ": no soft-iron calibration was running";
        }
        const auto lasted = now - *softIronSince_;
        // Cleared before the length is judged, so a run that was too short also needs a new start.
        softIronSince_.reset();
        const double seconds = std::chrono::duration<double>(lasted).count();
        if (lasted < kShortestSoftIronCalibration) {
            status_.code = static_cast<std::uint8_t>(CalibrationStatus::SoftIronTooFewSamples);
            return "ok " + name + ": status 173, too few samples after " + number(seconds) +
                   " s, until the next command";
        }
        // Ten seconds give 500 samples and a score of 50 + 25 = 75. The score reaches its cap of
        // 99 at 980 samples, and the count is capped at what its 16 bits can hold.
        const double samples = std::min(65535.0, std::floor(seconds * kSamplesPerSecond));
        status_.code = static_cast<std::uint8_t>(CalibrationStatus::SoftIronDone);
        status_.sampleCount = static_cast<std::uint16_t>(samples);
        status_.score = static_cast<std::uint16_t>(std::min(99.0, 50.0 + samples / 20.0));
        return "ok " + name + ": status 171, " + std::to_string(status_.sampleCount) +
               " samples, score " + std::to_string(status_.score) + ", until the next command";
    }
    case CommandCode::AngleCompStart:
        awaitingCoefficients_ = true;
        return "ok " + name + ": waiting for the coefficients";
    // Other named commands are acknowledged, with no effect beyond the resets above.
    default:
        return "ok " + name;
    }
}

// The address and status are read as the frame is built, so a command shows from the next frame
// on.
ByteBuffer Module25::nextFrame() {
    frameSent();
    ModuleSample sample = nextReading();
    sample.address = address_;
    sample.status = status_.code;
    sample.sampleCount = status_.sampleCount;
    sample.score = status_.score;
    return protocol().encode(sample);
}

// ---- protocol 20 ------------------------------------------------------------

Module20::Module20(double startFps, double fpsLimit, double turn)
    : Module(legacyProtocol(), startFps, fpsLimit, turn) {}

// Commands here are single bytes without address or checksum, so nothing is kept between calls and
// each byte gets its own line.
std::vector<std::string> Module20::receive(std::span<const std::uint8_t> bytes,
                                           Clock::time_point /*now*/) {
    std::vector<std::string> lines;
    for (const std::uint8_t& byte : bytes) {
        const std::span<const std::uint8_t> one(&byte, 1);
        if (!isLegacyCommand(byte)) {
            lines.push_back(line(one, "rejected: no command has this code"));
            continue;
        }
        const auto code = static_cast<CommandCode>(byte);
        if (auto text = outputCommand(code)) {
            lines.push_back(line(one, *text));
        } else {
            // Commands outside the output group are only acknowledged; no calibration is tracked.
            lines.push_back(line(one, "ok " + std::string(commandName(byte))));
        }
    }
    return lines;
}

ByteBuffer Module20::nextFrame() {
    frameSent();
    return protocol().encode(nextReading());
}

} // namespace compass::sim
