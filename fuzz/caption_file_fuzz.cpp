// compass20's caption file "compass.txt" on any content, and on GBK text that
// the window must show exactly, lines joined, unless the file is longer than
// its limit.
#include "closed_link.h"
#include "compass20/console20.h"
#include "console_common/text_file.h"
#include "fuzz_input.h"
#include "test_folder.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

struct Folders {
    fs::path driveC;
    fs::path programFiles;
};

const Folders& folders() {
    static const compass::testing::TestFolder root;
    static const Folders made = [] {
        Folders f{root.path() / "C", root.path() / "C" / "Program Files"};
        fs::create_directories(f.programFiles);
        return f;
    }();
    return made;
}

void writeCaptionFile(const std::string& content) {
    std::ofstream out(folders().programFiles / "compass.txt", std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string captionShown() {
    compass::fuzz::ClosedLink link;
    compass::Console20 console(link, {folders().driveC, folders().programFiles},
                               [] { return compass::LocalDateTime{2012, 5, 3, 14, 7, 9}; });
    console.start();
    return console.caption();
}

// Pieces of the captions a bench would use: ASCII, Chinese, full-width marks.
constexpr std::array<std::string_view, 16> kPieces = {
    "TRX",  "-5120", " ",    "2.1", "Compass", "Bench ", "新", "电子罗盘",
    "校准", "输出",  "软件", "：",  "（",      "）",     "，", "\t"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    compass::fuzz::FuzzInput input(data, size);
    if (input.byte() % 2 == 0) {
        const auto bytes = input.rest();
        const std::string content(bytes.begin(), bytes.end());
        writeCaptionFile(content);
        const std::string caption = captionShown();
        // Line ends never reach the caption; text that is not GBK leaves the
        // design caption.
        FUZZ_CHECK(caption.find('\n') == std::string::npos);
        FUZZ_CHECK(caption == compass::console20_text::kDesignCaption ||
                   compass::encodeGbk(caption).has_value());
        if (content.size() > compass::console20_text::kCaptionFileLimit) {
            FUZZ_CHECK(caption == compass::console20_text::kDesignCaption);
        }
        // Whatever decodes encodes back to the same bytes.
        if (const auto text = compass::decodeGbk(content)) {
            const auto back = compass::encodeGbk(*text);
            FUZZ_CHECK(back && *back == content);
        }
    } else {
        std::string content;
        std::string joined;
        const bool crlf = input.byte() % 2 == 0;
        for (int lines = input.intIn(0, 8); lines > 0; --lines) {
            std::string line;
            for (int pieces = input.intIn(0, 6); pieces > 0; --pieces) {
                line += kPieces[static_cast<std::size_t>(input.intIn(0, kPieces.size() - 1))];
            }
            const auto encoded = compass::encodeGbk(line);
            FUZZ_CHECK(encoded.has_value());
            content += *encoded;
            content += crlf ? "\r\n" : "\n";
            joined += line;
        }
        const std::string lineEnd = crlf ? "\r\n" : "\n";
        if (input.byte() % 4 == 0 && !content.empty()) {
            // The same lines again and again, up to a length on either side of
            // the limit: beyond it the design caption stays.
            const std::string block = content;
            const std::string text = joined;
            const std::size_t target = compass::console20_text::kCaptionFileLimit +
                                       static_cast<std::size_t>(input.intIn(0, 128)) - 64;
            while (content.size() + block.size() <= target) {
                content += block;
                joined += text;
            }
        }
        if (input.byte() % 2 == 0 && !content.empty()) {
            content.erase(content.size() - lineEnd.size()); // no line end after the last line
        }
        writeCaptionFile(content);
        const bool tooLong = content.size() > compass::console20_text::kCaptionFileLimit;
        FUZZ_CHECK(captionShown() ==
                   (tooLong ? std::string(compass::console20_text::kDesignCaption) : joined));
    }
    return 0;
}
