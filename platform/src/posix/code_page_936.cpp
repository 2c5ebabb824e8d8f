#include "platform/code_page_936.h"

#include <cerrno>
#include <iconv.h>

namespace compass {

namespace {

constexpr const char* kCodePage = "CP936";

// An iconv descriptor kept for the thread's life: opening one costs more
// than converting a record line, which happens for every frame.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Empty when the input holds a sequence that has no form in the target
    // encoding or is not valid in the source.
    std::optional<std::string> convert(std::string_view input) {
        if (!valid()) {
            return std::nullopt;
        }
        // A failed conversion may leave a shift state behind; start clean.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string output(input.size() * 2 + 16, '\0');
        // iconv takes a non-const input pointer but does not write through it.
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        std::size_t produced = 0;
        while (inLeft > 0) {
            char* out = output.data() + produced;
            std::size_t outLeft = output.size() - produced;
            const std::size_t rc = iconv(cd_, &in, &inLeft, &out, &outLeft);
            produced = output.size() - outLeft;
            if (rc != static_cast<std::size_t>(-1)) {
                continue;
            }
            if (errno == E2BIG) {
                output.resize(output.size() * 2);
                continue;
            }
            return std::nullopt; // EILSEQ or EINVAL: unmappable, invalid or cut-off input
        }
        output.resize(produced);
        return output;
    }

private:
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    iconv_t cd_;
};

} // namespace

std::optional<std::string> encodeGbk(std::string_view utf8) {
    thread_local Converter toGbk(kCodePage, "UTF-8");
    return toGbk.convert(utf8);
}

std::optional<std::string> decodeGbk(std::string_view gbk) {
    thread_local Converter fromGbk("UTF-8", kCodePage);
    return fromGbk.convert(gbk);
}

} // namespace compass
