#pragma once

// Windows only: COM ports of a test's own in the system's list of them.
#ifdef _WIN32

#include <string>
#include <utility>
#include <vector>
#include <windows.h>

namespace compass::testing {

// Values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM (the name of a driver's
// device, the COM name) for as long as this lives, as a serial driver
// registers them. Writing there needs an administrator, which Wine's user
// is; `ok()` says whether it worked.
class SerialCommValues {
public:
    explicit SerialCommValues(std::vector<std::pair<std::wstring, std::wstring>> values)
        : values_(std::move(values)) {
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key_,
                              nullptr) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        for (const auto& [device, name] : values_) {
            ok_ = ::RegSetValueExW(
                      key_, device.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                      static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS &&
                  ok_;
        }
    }
    ~SerialCommValues() {
        if (key_ == nullptr) {
            return;
        }
        for (const auto& value : values_) {
            ::RegDeleteValueW(key_, value.first.c_str());
        }
        ::RegCloseKey(key_);
    }
    SerialCommValues(const SerialCommValues&) = delete;
    SerialCommValues& operator=(const SerialCommValues&) = delete;

    bool ok() const { return key_ != nullptr && ok_; }

private:
    std::vector<std::pair<std::wstring, std::wstring>> values_;
    HKEY key_ = nullptr;
    bool ok_ = true;
};

} // namespace compass::testing

#endif
