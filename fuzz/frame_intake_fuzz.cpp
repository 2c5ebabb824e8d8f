// FrameIntake under both programs' settings, fed one random byte stream that
// arrives in random chunks, also between the count queries of a tick, over a
// random number of ticks. Checks the tick against the settle rule, that every
// accepted buffer is exactly one frame of bytes taken in that tick, that nothing
// else is handed on, and that no byte is lost, doubled or held forever.
#include "console_common/bytes.h"
#include "fuzz_input.h"
#include "link/byte_source.h"
#include "link/frame_intake.h"

#include <deque>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using compass::ByteBuffer;
using compass::FrameIntake;
using compass::IntakeSettings;
using compass::LampAction;
using compass::TickResult;
using Kind = TickResult::Kind;

constexpr std::string_view kWrongLength = "数据接收错误";

// The receive buffer of a port whose line delivers bytes while it is asked.
class ScriptedSource : public compass::ByteSource {
public:
    explicit ScriptedSource(std::vector<std::uint8_t> wire) : wire_(wire.begin(), wire.end()) {}

    static constexpr std::size_t kQueriesPerTick = 3;

    // Bytes that reach the buffer before each count query of this tick, and
    // (the last entry) before the take.
    void scheduleArrivals(std::vector<int> perQuery) { arrivals_ = std::move(perQuery); }

    void arrive(std::size_t count) {
        while (count-- > 0 && !wire_.empty()) {
            buffer_.push_back(wire_.front());
            delivered_.push_back(wire_.front());
            wire_.pop_front();
        }
    }

    std::int16_t available() override {
        if (query_ < kQueriesPerTick && query_ < arrivals_.size()) {
            arrive(static_cast<std::size_t>(arrivals_[query_]));
        }
        ++query_;
        const auto count = static_cast<std::int16_t>(buffer_.size());
        answers_.push_back(count);
        return count;
    }

    ByteBuffer takeAll() override {
        if (arrivals_.size() > kQueriesPerTick) {
            arrive(static_cast<std::size_t>(arrivals_[kQueriesPerTick]));
        }
        ByteBuffer all(buffer_.begin(), buffer_.end());
        buffer_.clear();
        taken_.push_back(all);
        return all;
    }

    // What the tick just done asked and took; clears the record for the next.
    std::vector<std::int16_t> answers() { return std::exchange(answers_, {}); }
    std::vector<ByteBuffer> takes() { return std::exchange(taken_, {}); }
    void newTick() {
        query_ = 0;
        arrivals_.clear();
    }

    bool wireEmpty() const { return wire_.empty(); }
    bool bufferEmpty() const { return buffer_.empty(); }
    const ByteBuffer& delivered() const { return delivered_; }

private:
    std::deque<std::uint8_t> wire_;
    std::deque<std::uint8_t> buffer_;
    ByteBuffer delivered_;
    std::vector<int> arrivals_;
    std::size_t query_ = 0;
    std::vector<std::int16_t> answers_;
    std::vector<ByteBuffer> taken_;
};

// The settle rule, step by step, on the counts the source answered, and the
// lamp and texts each program's settings ask for.
struct Model {
    IntakeSettings settings;
    std::int16_t lastCount = 0;
    bool lampState = false;

    void check(const TickResult& r, const std::vector<std::int16_t>& answers,
               const std::vector<ByteBuffer>& takes) {
        const auto n = static_cast<std::size_t>(settings.frameLength);
        FUZZ_CHECK(!answers.empty());
        FUZZ_CHECK(takes.size() <= 1);
        if (answers[0] < 1) {
            FUZZ_CHECK(answers.size() == 1 && takes.empty());
            FUZZ_CHECK(r.kind == Kind::Idle);
            if (settings.resetCountWhenEmpty) {
                lastCount = 0;
            }
        } else if (answers.size() != 2) {
            // The buffer is still filling: a second query that differs from
            // lastCount, and a third whose answer is remembered.
            FUZZ_CHECK(answers.size() == 3 && answers[1] != lastCount && takes.empty());
            FUZZ_CHECK(r.kind == Kind::Filling);
            lastCount = answers[2];
        } else {
            FUZZ_CHECK(answers[1] == lastCount && takes.size() == 1);
            const ByteBuffer& read = takes[0];
            // Bytes may arrive between the count and the take; the take gets them all.
            FUZZ_CHECK(read.size() >= static_cast<std::size_t>(answers[1]));
            const bool whole = read.size() == n;
            FUZZ_CHECK(r.kind == (whole ? Kind::Accepted : Kind::WrongLength));
            if (settings.lampOnEveryRead) {
                FUZZ_CHECK(r.lamp == (lampState ? LampAction::SetTitleBar : LampAction::SetRed));
                lampState = !lampState;
            } else {
                FUZZ_CHECK(r.lamp == (whole ? LampAction::Toggle : LampAction::None));
            }
            FUZZ_CHECK(r.errorText == (!whole && settings.reportWrongLength ? kWrongLength : ""));
            if (whole) {
                FUZZ_CHECK(r.frame == read);
                FUZZ_CHECK(r.echo == (settings.echoInIntake ? compass::hexEcho(read) : ""));
            }
        }
        if (r.kind != Kind::Accepted) {
            // Nothing but a whole frame reaches the frame handler.
            FUZZ_CHECK(r.frame.empty());
            FUZZ_CHECK(r.echo.empty());
        }
        if (r.kind != Kind::WrongLength && r.kind != Kind::Accepted) {
            FUZZ_CHECK(r.lamp == LampAction::None);
            FUZZ_CHECK(r.errorText.empty());
        }
    }
};

void run(const IntakeSettings& settings, const std::vector<std::uint8_t>& script,
         const std::vector<std::uint8_t>& wire) {
    compass::fuzz::FuzzInput steps(script.data(), script.size());
    ScriptedSource source(wire);
    FrameIntake intake(settings);
    Model model{settings};
    ByteBuffer handedOn;
    ByteBuffer takenAll;

    auto tick = [&](std::vector<int> arrivals) {
        source.newTick();
        source.scheduleArrivals(std::move(arrivals));
        const TickResult result = intake.tick(source);
        const auto takes = source.takes();
        model.check(result, source.answers(), takes);
        FUZZ_CHECK(intake.lastCount() == model.lastCount);
        FUZZ_CHECK(intake.lampState() == model.lampState);
        for (const auto& take : takes) {
            takenAll.insert(takenAll.end(), take.begin(), take.end());
        }
        if (result.kind == Kind::Accepted) {
            handedOn.insert(handedOn.end(), result.frame.begin(), result.frame.end());
        }
        return result.kind;
    };

    while (!steps.empty()) {
        switch (steps.intIn(0, 3)) {
        case 0: // a chunk reaches the buffer between two ticks
            source.arrive(static_cast<std::size_t>(steps.intIn(0, 3 * settings.frameLength)));
            break;
        case 1: // ticks with nothing arriving during them
            for (int i = steps.intIn(1, 4); i > 0; --i) {
                tick({});
            }
            break;
        default: // one tick with bytes arriving between its queries
            tick({steps.intIn(0, 30), steps.intIn(0, 30), steps.intIn(0, 30), steps.intIn(0, 30)});
            break;
        }
    }
    // The line goes quiet: within three ticks everything waiting is taken.
    source.arrive(wire.size());
    for (int i = 0; i < 3; ++i) {
        tick({});
    }
    FUZZ_CHECK(source.bufferEmpty() && source.wireEmpty());
    // No byte lost or doubled between the line and the takes, and every
    // handed-on byte came from a take.
    FUZZ_CHECK(takenAll == source.delivered());
    FUZZ_CHECK(handedOn.size() <= takenAll.size());
    FUZZ_CHECK(handedOn.size() % static_cast<std::size_t>(settings.frameLength) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    compass::fuzz::FuzzInput input(data, size);
    // The first byte splits the input into the schedule and the byte stream.
    const std::size_t scriptLength =
        input.remaining() == 0 ? 0 : input.byte() * input.remaining() / 256;
    const auto script = input.bytes(scriptLength);
    const auto wire = input.rest();
    if (wire.size() > 16000) {
        return -1; // the count is a 16-bit number; a real buffer never holds that much
    }
    run(IntakeSettings::compass25(), script, wire);
    run(IntakeSettings::compass20(), script, wire);
    return 0;
}
