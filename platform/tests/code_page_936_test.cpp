#include "platform/code_page_936.h"

#include <gtest/gtest.h>

namespace compass {
namespace {

// Texts of the record files and captions, with their bytes in code page
// 936 as a Windows PC writes them: both conversions of every system give
// exactly these.
struct Text {
    const char* utf8;
    const char* gbk;
};

const Text kTexts[] = {
    {"", ""},
    {"heading 45.3\r\n", "heading 45.3\r\n"},
    {"罗盘", "\xC2\xDE\xC5\xCC"},
    {"罗盘数据记录.txt", "\xC2\xDE\xC5\xCC\xCA\xFD\xBE\xDD\xBC\xC7\xC2\xBC.txt"},
    {"东北:  45.3", "\xB6\xAB\xB1\xB1:  45.3"},
    {"俯仰：-0.057", "\xB8\xA9\xD1\xF6\xA3\xBA-0.057"},
    {"温度：25", "\xCE\xC2\xB6\xC8\xA3\xBA"
                 "25"},
    {"（２）", "\xA3\xA8\xA3\xB2\xA3\xA9"},
    {"串口被占用", "\xB4\xAE\xBF\xDA\xB1\xBB\xD5\xBC\xD3\xC3"},
    {"€", "\x80"},
    {"隶书", "\xC1\xA5\xCA\xE9"},
};

TEST(CodePage936Test, EncodesAndDecodesTheSameBytes) {
    for (const Text& text : kTexts) {
        SCOPED_TRACE(text.utf8);
        EXPECT_EQ(encodeGbk(text.utf8), text.gbk);
        EXPECT_EQ(decodeGbk(text.gbk), text.utf8);
    }
}

TEST(CodePage936Test, RefusesWhatHasNoForm) {
    const char* const kNoGbk[] = {
        "heading \xF0\x9F\xA7\xAD", // a compass emoji
        "\xE7\xBD",                 // cut-off UTF-8
        "\xC3\x28",                 // not UTF-8
    };
    for (const char* text : kNoGbk) {
        SCOPED_TRACE(text);
        EXPECT_EQ(encodeGbk(text), std::nullopt);
    }
    const char* const kNotGbk[] = {
        "ab\x81",   // cut-off pair
        "\x81\x20", // a trail byte that is none
        "\xFF",     // no lead byte
    };
    for (const char* bytes : kNotGbk) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(decodeGbk(bytes), std::nullopt);
    }
    // A refusal leaves nothing behind for the next text.
    EXPECT_EQ(encodeGbk("北"), "\xB1\xB1");
    EXPECT_EQ(decodeGbk("\xB1\xB1"), "北");
}

} // namespace
} // namespace compass
