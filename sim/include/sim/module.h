#pragma once

#include "console_common/bytes.h"
#include "protocol/command_code.h"
#include "protocol/protocol_description.h"
#include "protocol25/command_frames.h"
#include "sim/turntable.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace compass::sim {

using Clock = std::chrono::steady_clock;

// The status byte of a telemetry frame and what a soft-iron result carries.
struct FrameStatus {
    std::uint8_t code = 0;
    std::uint16_t sampleCount = 0; // bytes 2-3 with code 171, in place of the address
    std::uint16_t score = 0;       // bytes 4-5 with code 171
};

// A compass module as the consoles see it from outside: commands in, frames out.
class Module {
public:
    // `fpsLimit` is what the line can carry; faster rates are slowed to it.
    Module(const ProtocolDescription& protocol, double startFps, double fpsLimit,
           double turnDegreesPerSecond);
    virtual ~Module() = default;

    const ProtocolDescription& protocol() const { return protocol_; }
    int frameLength() const { return protocol_.intake.frameLength; }
    // Bytes from the console: one report line per command, understood or rejected.
    virtual std::vector<std::string> receive(std::span<const std::uint8_t> bytes,
                                             Clock::time_point now) = 0;
    // The line has been quiet for a while: a command left incomplete is given up.
    virtual std::vector<std::string> lineQuiet() { return {}; }
    virtual bool holdsPartialCommand() const { return false; }
    // The frame for now; the turntable moves on by one frame.
    virtual ByteBuffer nextFrame() = 0;

    double fps() const { return fps_; }
    // Whether a frame is to go out: continuous output, or a single one asked for.
    bool wantsFrame() const { return continuous_ || singlePending_; }
    // Counts a frame as sent, which uses up a single-output request.
    void frameSent() { singlePending_ = false; }
    // The field the module's own parts add from now on.
    void setHardIron(const HardIronOffset& offset) { setIron(offset, SoftIronMatrix{}); }
    // The module's own hard and soft iron; tumbled over the sphere every
    // `tumbleSeconds` when above 0 (see Turntable).
    void setIron(const HardIronOffset& hardIron, const SoftIronMatrix& softIron,
                 double tumbleSeconds = 0) {
        turntable_ = Turntable(turnDegreesPerSecond_, hardIron, softIron, tumbleSeconds);
    }

protected:
    // The rate and output commands both protocols share; empty for any other code.
    std::optional<std::string> outputCommand(CommandCode code);
    ModuleSample nextReading() { return turntable_.next(fps_); }

private:
    std::string rateText(double asked) const;

    const ProtocolDescription& protocol_;
    double fps_;
    double fpsLimit_;
    bool continuous_ = true;
    bool singlePending_ = false;
    double turnDegreesPerSecond_;
    Turntable turntable_;
};

// The addressed module of compass25.
class Module25 final : public Module {
public:
    Module25(std::uint8_t address, double startFps, double fpsLimit, double turn);

    std::vector<std::string> receive(std::span<const std::uint8_t> bytes,
                                     Clock::time_point now) override;
    std::vector<std::string> lineQuiet() override;
    bool holdsPartialCommand() const override { return !pending_.empty() || !stray_.empty(); }
    ByteBuffer nextFrame() override;

    std::uint8_t address() const { return address_; }
    const FrameStatus& status() const { return status_; }
    const std::optional<std::array<float, kCoefficientCount>>& coefficients() const {
        return coefficients_;
    }

private:
    std::vector<std::string> parse(Clock::time_point now);
    std::string handleFrame(const ByteBuffer& frame, std::size_t lead, Clock::time_point now);
    std::string command(std::uint8_t code, Clock::time_point now);
    std::string coefficientFrame(const ByteBuffer& frame, std::size_t lead);
    std::string flushStray();

    std::uint8_t address_;
    FrameStatus status_;
    bool hardIronRunning_ = false;
    std::optional<Clock::time_point> softIronSince_;
    bool awaitingCoefficients_ = false;
    std::optional<std::array<float, kCoefficientCount>> coefficients_;
    ByteBuffer pending_; // received bytes from a frame start on
    ByteBuffer stray_;   // received bytes that start no frame
};

// The older module of compass20: every byte is a command.
class Module20 final : public Module {
public:
    Module20(double startFps, double fpsLimit, double turn);

    std::vector<std::string> receive(std::span<const std::uint8_t> bytes,
                                     Clock::time_point now) override;
    ByteBuffer nextFrame() override;
};

} // namespace compass::sim
