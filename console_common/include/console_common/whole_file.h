#pragma once

#include "platform/io_status.h"

#include <filesystem>
#include <string_view>

namespace compass {

// Writes `file` anew with `bytes`, as a save that replaces what a user chose
// wants: the bytes go to a new file beside it, which takes the name only once
// all of them are on the disk. Until then, and after any failure (a folder
// that cannot be written, a full disk), an existing file stays as it was and
// nothing is left beside it. A name that is not a regular file of a single
// name (a link, a folder, a device) is refused, as SafeFile refuses it.
IoStatus replaceWholeFile(const std::filesystem::path& file, std::string_view bytes);

} // namespace compass
