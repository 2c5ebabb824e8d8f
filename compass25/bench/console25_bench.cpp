#include "compass25/console25.h"
#include "console_common/bytes.h"

#include <array>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>
#include <string>

namespace compass {
namespace {

// A port that takes every write and never reads anything.
class SilentLink : public SerialLink {
public:
    OpenResult open(std::int16_t) override { return {}; }
    void close() override {}
    bool isOpen() const override { return true; }
    void setSettings(const LineSettings&) override {}
    LineSettings settings() const override { return {}; }
    void setReadHandler(std::function<void(LineRead)>) override {}
    void setLostHandler(std::function<void()>) override {}
    bool write(const ByteBuffer&) override { return true; }
};

std::array<std::uint8_t, 25> sampleFrame() {
    std::array<std::uint8_t, 25> frame{0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x12, 0x34, 0x56,
                                       0x03, 0xE8, 0xFF, 0xFF, 0x08, 0x00, 0xF0, 0x00, 0x01,
                                       0x00, 0x00, 0x00, 0x11, 0xB2, 0x19, 0x00};
    frame[24] = xor8(std::span<const std::uint8_t>(frame.data(), 24));
    return frame;
}

struct TempFolder {
    TempFolder() {
        std::random_device seed;
        path =
            std::filesystem::temp_directory_path() / ("compass25-bench-" + std::to_string(seed()));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// The per-frame sequence of one accepted frame: decode, every label text,
// the dial, and with recording on the record line appended to its file.
void PerFrameSequence(benchmark::State& state) {
    const bool recording = state.range(0) != 0;
    TempFolder folder;
    SilentLink link;
    Console25 console(link, folder.path, [] { return LocalDateTime{2012, 5, 3, 14, 7, 9}; });
    console.start();
    if (recording) {
        console.startRecording();
    }
    const auto frame = sampleFrame();
    for (auto _ : state) {
        console.handleFrame(frame);
        benchmark::DoNotOptimize(console.echo());
    }
    state.SetLabel(recording ? "recording" : "not recording");
}
BENCHMARK(PerFrameSequence)->Arg(0)->Arg(1);

// A read of the wrong length: the intake's judgement and "数据接收错误".
void WrongLengthRead(benchmark::State& state) {
    TempFolder folder;
    SilentLink link;
    Console25 console(link, folder.path, [] { return LocalDateTime{}; });
    console.start();
    for (auto _ : state) {
        console.takeRead(ByteBuffer(50, 0x5A));
        benchmark::DoNotOptimize(console.addressLine());
    }
}
BENCHMARK(WrongLengthRead);

} // namespace
} // namespace compass
