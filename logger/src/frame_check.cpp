/*
 * Names a rejection in one word: whatever is not Length reads "checksum".
 */
#include "logger/frame_check.h"

namespace compass::logger {

std::string_view kindName(Rejection::Kind kind) {
    return kind == Rejection::Kind::Length ? "length" : "checksum";
}

} // namespace compass::logger
