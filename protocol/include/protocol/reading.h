#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace compass {

// What the readings of every protocol say alike, in their units.
struct CommonReading {
    double heading = 0; // degrees
    // The heading in tenths as the dial's sector rule takes it: the addressed
    // protocol rounds to whole tenths, the legacy one keeps the hundredths'
    // fraction (9005 hundredths are 900.5).
    double headingTenths = 0;
    // compass25's X and Y axes; compass20's R and P axes, in that order.
    double tiltX = 0;
    double tiltY = 0;
    int temperature = 0;
    double fieldX = 0;
    double fieldY = 0;
    double fieldZ = 0;
    // The heading as the module counts it, for a recorder that keeps its
    // resolution.
    long long headingHundredths = 0;
    // The tilts as the module counts them (thousandths of a radian), which
    // the plausibility rule reads.
    int tiltXCounts = 0;
    int tiltYCounts = 0;
};

// A protocol's own reading, held by value without knowing its type: get<T>()
// gives it back to the code of the protocol that made it, and null for any
// other type.
class OwnReading {
public:
    static constexpr std::size_t kCapacity = 96;

    OwnReading() = default;
    template <typename T> explicit OwnReading(const T& reading) {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kCapacity &&
                      alignof(T) <= alignof(std::max_align_t));
        std::memcpy(storage_, &reading, sizeof(T));
        type_ = &kTypeTag<T>;
    }

    template <typename T> const T* get() const {
        return type_ == &kTypeTag<T> ? std::launder(reinterpret_cast<const T*>(storage_)) : nullptr;
    }

private:
    // One address per type, the same in every translation unit.
    template <typename T> static constexpr char kTypeTag = 0;

    alignas(std::max_align_t) unsigned char storage_[kCapacity] = {};
    const void* type_ = nullptr;
};

// A frame that decoded: what every protocol says alike, and the protocol's own reading.
struct DecodedFrame {
    CommonReading common;
    OwnReading own;
};

} // namespace compass
