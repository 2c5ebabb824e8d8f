#include "platform/com_ports.h"

#include "platform/utf8_path.h"

#include <algorithm>
#include <cwctype>
#include <windows.h>
// After windows.h, which it needs.
#include <setupapi.h>

namespace compass::platform {

namespace {

// The set-up class of serial and parallel ports (devguid.h's
// GUID_DEVCLASS_PORTS, which needs initguid.h to be defined).
constexpr GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// More values than any machine has ports: a damaged key is not read forever.
constexpr DWORD kMostValues = 4096;

std::string utf8(const std::wstring& text) {
    return utf8Of(std::filesystem::path(text));
}

// A string value of a registry key, or empty.
std::wstring stringValue(HKEY key, const wchar_t* name) {
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ || size == 0 || size > 64 * 1024) {
        return {};
    }
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                           &size) != ERROR_SUCCESS) {
        return {};
    }
    text.resize(std::wcslen(text.c_str()));
    return text;
}

// The names the serial drivers registered: the values' data, "COM5".
std::vector<std::wstring> serialCommNames() {
    std::vector<std::wstring> names;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                        &key) != ERROR_SUCCESS) {
        return names; // no serial driver has started: no port
    }
    for (DWORD index = 0; index < kMostValues; ++index) {
        wchar_t valueName[512];
        DWORD nameSize = sizeof valueName / sizeof valueName[0];
        wchar_t data[256] = {};
        DWORD dataSize = sizeof data - sizeof data[0]; // room for an ending the data may lack
        DWORD type = 0;
        const LONG result = ::RegEnumValueW(key, index, valueName, &nameSize, nullptr, &type,
                                            reinterpret_cast<BYTE*>(data), &dataSize);
        if (result == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (result == ERROR_SUCCESS && type == REG_SZ && data[0] != L'\0') {
            names.emplace_back(data);
        }
    }
    ::RegCloseKey(key);
    return names;
}

std::wstring deviceProperty(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property) {
    wchar_t buffer[1024] = {};
    DWORD type = 0;
    if (!::SetupDiGetDeviceRegistryPropertyW(devices, &device, property, &type,
                                             reinterpret_cast<BYTE*>(buffer),
                                             sizeof buffer - sizeof buffer[0], nullptr) ||
        (type != REG_SZ && type != REG_MULTI_SZ)) {
        return {};
    }
    return buffer; // of a list, the first
}

// What the set-up API tells of each present port device, by its PortName.
void addDeviceFacts(std::vector<ComPort>& ports) {
    const HDEVINFO devices = ::SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) {
        return;
    }
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; index < kMostValues && ::SetupDiEnumDeviceInfo(devices, index, &device);
         ++index) {
        const HKEY key =
            ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) {
            continue;
        }
        const std::string name = utf8(stringValue(key, L"PortName"));
        ::RegCloseKey(key);
        const auto port = std::find_if(ports.begin(), ports.end(),
                                       [&](const ComPort& p) { return p.name == name; });
        if (name.empty() || port == ports.end()) {
            continue;
        }
        port->friendlyName = utf8(deviceProperty(devices, device, SPDRP_FRIENDLYNAME));
        port->manufacturer = utf8(deviceProperty(devices, device, SPDRP_MFG));
        port->hardwareId = utf8(deviceProperty(devices, device, SPDRP_HARDWAREID));
        wchar_t instance[512] = {};
        if (::SetupDiGetDeviceInstanceIdW(devices, &device, instance,
                                          sizeof instance / sizeof instance[0] - 1, nullptr)) {
            port->instanceId = utf8(instance);
        }
    }
    ::SetupDiDestroyDeviceInfoList(devices);
}

// COM2 before COM10: the letters, then the number.
std::pair<std::string, unsigned long> sortKey(const std::string& name) {
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') {
        --digits;
    }
    const std::string number = name.substr(digits);
    return {name.substr(0, digits), number.empty() || number.size() > 9 ? 0 : std::stoul(number)};
}

} // namespace

std::vector<ComPort> comPorts() {
    std::vector<ComPort> ports;
    for (const std::wstring& name : serialCommNames()) {
        ComPort port;
        port.name = utf8(name);
        if (std::none_of(ports.begin(), ports.end(),
                         [&](const ComPort& p) { return p.name == port.name; })) {
            ports.push_back(std::move(port));
        }
    }
    addDeviceFacts(ports);
    std::sort(ports.begin(), ports.end(),
              [](const ComPort& a, const ComPort& b) { return sortKey(a.name) < sortKey(b.name); });
    return ports;
}

} // namespace compass::platform
