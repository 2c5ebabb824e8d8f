/*
 * Lists the serial devices present, with the port numbers that lead to each, and turns the rows
 * into column texts. refresh() gathers rows first from the system's devices and then from the comN
 * entries of the ports folder, merging both by the device's real path. PortResolver has the last
 * word on which device a number names, so no number is listed here on the strength of a file name
 * alone. The rows are then sorted and compared with the last ones; pick() takes a row index into
 * that stored order.
 */
#include "device_list/device_list.h"

#include "device_list/device_list_texts.h"
#include "link/port_resolver.h"
#include "platform/utf8_path.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <system_error>

namespace compass {

namespace fs = std::filesystem;
namespace text = device_list_text;

namespace {

// More entries than any ports folder holds: a folder that is none is not
// read to its end.
constexpr int kMostEntries = 4096;
// A long, so that an index plus one can be compared with the limit before it is narrowed to 16
// bits.
constexpr long kMostNumber = std::numeric_limits<std::int16_t>::max();

// The number of a name that is `prefix` and decimal digits as
// std::to_string writes them (no sign, no leading zero), within a port
// number's range; empty otherwise.
std::optional<long> numberAfter(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(prefix.size());
    // Five digits are enough for 32767 and keep std::stol from overflowing: "com99999" is parsed
    // and then refused by the range check. "com03" is refused for its leading zero, while "com0"
    // gives 0, which the caller has to rule out.
    if (digits.empty() || digits.size() > 5 || (digits.size() > 1 && digits[0] == '0') ||
        !std::all_of(digits.begin(), digits.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        return std::nullopt;
    }
    const long number = std::stol(std::string(digits));
    return number <= kMostNumber ? std::optional<long>(number) : std::nullopt;
}

// Where the path cannot be resolved it is used as it stands, so the device still gets a row.
fs::path realPathOf(const fs::path& path) {
    std::error_code error;
    fs::path real = fs::canonical(path, error);
    return error ? path : real;
}

// "a, b, c".
std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) {
            text += ", ";
        }
        text += item;
    }
    return text;
}

} // namespace

DeviceRowTexts deviceRowTexts(const DeviceRow& row) {
    DeviceRowTexts t;
    std::vector<std::string> numbers;
    for (std::int16_t n : row.numbers) {
        numbers.push_back(std::to_string(n));
    }
    t.numbers = numbers.empty() ? std::string(text::kNoNumber) : joined(numbers);
    t.device = platform::utf8Of(row.device);
    if (!row.entries.empty()) {
        t.device += " (" + joined(row.entries) + ")";
    }
    const SystemSerialDevice& s = row.system;
    t.byId = s.byIdName;
    // Without a vendor id the column stays empty. Empty names are skipped so that no stray spaces
    // are left: a modem that tells only its ids shows as "2341:0043".
    if (!s.vendorId.empty()) {
        t.usb = s.vendorId + ":" + s.productId;
        for (const std::string* name : {&s.manufacturer, &s.product}) {
            if (!name->empty()) {
                t.usb += " " + *name;
            }
        }
    }
    t.serial = s.serial;
    if (row.open) {
        t.state = text::kOpen;
    }
    return t;
}

DeviceList::DeviceList(fs::path portsFolder, SystemFolders folders)
    : portsFolder_(std::move(portsFolder)), folders_(std::move(folders)) {}

bool DeviceList::refresh(std::optional<std::int16_t> openNumber) {
    const PortResolver resolver(portsFolder_, folders_.dev);
    std::vector<DeviceRow> rows;
    // Finds the row of a device or adds one, so a device reached in several ways stays one row.
    // The reference points into `rows` and may dangle after the next call that adds a row; use it
    // up before then.
    const auto rowFor = [&rows](const fs::path& device) -> DeviceRow& {
        const auto found = std::find_if(rows.begin(), rows.end(),
                                        [&](const DeviceRow& r) { return r.device == device; });
        if (found != rows.end()) {
            return *found;
        }
        rows.push_back(DeviceRow{{}, device, {}, {}, false});
        return rows.back();
    };

    for (SystemSerialDevice& device : systemSerialDevices(folders_)) {
        if (device.comNumber > 0) {
            // Windows: COMn is port n, a name with no link to follow.
            DeviceRow& row = rowFor(device.path);
            row.numbers.push_back(device.comNumber);
            row.system = std::move(device);
            continue;
        }
        // Taken before `device` is moved from below. The rule goes by the node's own name, not by
        // that of the link's target.
        const fs::path name = device.path.filename();
        DeviceRow& row = rowFor(realPathOf(device.path));
        row.system = std::move(device);
        // The numbering rule's number, where nothing before it takes it.
        for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
            const std::optional<long> index = numberAfter(name.string(), prefix);
            if (!index || *index + 1 > kMostNumber) {
                continue;
            }
            const auto number = static_cast<std::int16_t>(*index + 1);
            const std::optional<PortDevice> named = resolver.resolve(number);
            // ttyUSB0, ttyACM0 and ttyS0 all work out as number 1, but the resolver names one
            // device for it. The number is kept only where the answer is this very node, so the
            // others stay without it.
            if (named && named->path == folders_.dev / name && named->realPath == row.device) {
                row.numbers.push_back(number);
            }
        }
    }

    if (!portsFolder_.empty()) {
        std::error_code error;
        fs::directory_iterator entries(portsFolder_, error);
        int seen = 0;
        // An error ends the loop and keeps the rows found so far.
        for (; !error && entries != fs::directory_iterator() && seen < kMostEntries;
             entries.increment(error), ++seen) {
            const std::string name = platform::utf8Of(entries->path().filename());
            const std::optional<long> number = numberAfter(name, "com");
            if (!number || *number < 1) {
                continue;
            }
            const std::optional<PortDevice> named =
                resolver.resolve(static_cast<std::int16_t>(*number));
            // A link to a device that is gone names no device present.
            if (!named || !named->realPath || named->path != entries->path()) {
                continue;
            }
            DeviceRow& row = rowFor(*named->realPath);
            row.entries.push_back(name);
            row.numbers.push_back(static_cast<std::int16_t>(*number));
            // A row made just now, such as a pty's, has no system data yet; one the system listed
            // keeps its own.
            if (row.system.path.empty()) {
                row.system.path = *named->realPath;
            }
        }
    }

    for (DeviceRow& row : rows) {
        // std::unique drops only neighbours that are equal, so the sort comes first. It also puts
        // the lowest number in front, where the row order and pick() look for it.
        std::sort(row.numbers.begin(), row.numbers.end());
        row.numbers.erase(std::unique(row.numbers.begin(), row.numbers.end()), row.numbers.end());
        // Shorter names first, so that com2 comes before com10.
        std::sort(row.entries.begin(), row.entries.end(), [](const auto& a, const auto& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        row.open = openNumber && std::find(row.numbers.begin(), row.numbers.end(), *openNumber) !=
                                     row.numbers.end();
    }
    // By number, the devices without one last, by name.
    std::stable_sort(rows.begin(), rows.end(), [](const DeviceRow& a, const DeviceRow& b) {
        // A row without a number counts as 32768, past the highest port number. Rows that compare
        // equal keep the order they were found in.
        const long na = a.numbers.empty() ? kMostNumber + 1 : a.numbers.front();
        const long nb = b.numbers.empty() ? kMostNumber + 1 : b.numbers.front();
        return na < nb;
    });
    // Compares every field, so a port opened or closed counts as a change even with the same
    // devices.
    const bool changed = rows != rows_;
    rows_ = std::move(rows);
    return changed;
}

std::optional<std::string> DeviceList::pick(std::size_t row) const {
    if (row >= rows_.size() || rows_[row].numbers.empty()) {
        return std::nullopt;
    }
    return std::to_string(rows_[row].numbers.front());
}

} // namespace compass
