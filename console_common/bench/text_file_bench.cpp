#include "console_common/text_file.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// One compass20 log line as it goes into the data-record file.
const std::string kRecordLine =
    "1       罗盘指向：  东北:    45.3俯仰： 57.296横滚： -0.057温度：  25";

// Open, one GBK line with CR LF, close: the cost every accepted frame pays.
void BM_AppendRecordLine(benchmark::State& state) {
    std::string folder = (std::filesystem::temp_directory_path() / "console-bench-XXXXXX");
    if (mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    const std::filesystem::path file = std::filesystem::path(folder) / "罗盘数据记录.txt";
    for (auto _ : state) {
        const compass::IoStatus status = compass::appendLine(file, kRecordLine);
        if (!status.ok()) {
            state.SkipWithError(status.error().c_str());
            break;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_AppendRecordLine);

void BM_EncodeRecordLine(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(compass::encodeGbk(kRecordLine));
    }
}
BENCHMARK(BM_EncodeRecordLine);

} // namespace
