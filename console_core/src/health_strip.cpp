#include "console_core/health_strip.h"

#include "console_common/number_text.h"

#include <utility>

namespace compass {

namespace {

// Sets `field` and says whether it changed.
template <typename T> bool update(T& field, T value) {
    if (field == value) {
        return false;
    }
    field = std::move(value);
    return true;
}

} // namespace

void HealthStrip::accepted(const AcceptedReading& reading) {
    if (!open_) {
        return;
    }
    ++good_;
    lastRead_ = reading.arrival;
    lastGood_ = reading.arrival;
    recentGood_.push_back(reading.arrival);
    if (update(stale_, false)) {
        ++revision_;
    }
    refresh(reading.arrival);
}

void HealthStrip::rejected(const RejectedRead& read) {
    if (!open_) {
        return;
    }
    ++bad_;
    lastRead_ = read.arrival;
    refresh(read.arrival);
}

void HealthStrip::portChanged(const PortNews& news) {
    baud_ = news.baud;
    switch (news.event) {
    case PortEvent::Opened:
    case PortEvent::Reopened:
        open_ = true;
        since_ = news.at;
        lastRead_.reset();
        lastGood_.reset();
        recentGood_.clear();
        good_ = 0;
        bad_ = 0;
        break;
    case PortEvent::Closed:
        open_ = false;
        break;
    case PortEvent::Lost:
        open_ = false;
        if (update(stale_, true)) {
            ++revision_;
        }
        break;
    case PortEvent::RateChanged:
        break;
    }
    refresh(news.at);
}

void HealthStrip::recordWritten(const RecordNews& news) {
    std::string text = std::string(health_text::kRecordPrefix) + news.fileName + "  " +
                       formatPlain(static_cast<long long>(news.lines)) +
                       std::string(health_text::kRecordUnit);
    if (update(recordText_, std::move(text))) {
        ++revision_;
    }
}

void HealthStrip::tick(LineClock::time_point now) {
    refresh(now);
}

void HealthStrip::showNotice(std::string text, NoticeTone tone) {
    // Both are set, whichever changed.
    const bool textChanged = update(notice_, std::move(text));
    const bool toneChanged = update(noticeTone_, tone);
    if (textChanged || toneChanged) {
        ++revision_;
    }
}

void HealthStrip::clearNotice() {
    showNotice({}, NoticeTone::Normal);
}

void HealthStrip::refresh(LineClock::time_point now) {
    const bool wasStale = stale_;
    std::string rate;
    std::string counts;
    std::string warning;
    if (open_) {
        while (!recentGood_.empty() && now - recentGood_.front() >= kHold) {
            recentGood_.pop_front();
        }
        const LineClock::time_point lastByte = lastRead_ ? *lastRead_ : since_;
        const LineClock::time_point lastGood = lastGood_ ? *lastGood_ : since_;
        if (now - lastByte >= kHold) {
            warning = health_text::kSilent;
        } else if (now - lastGood >= kHold) {
            warning = std::string(health_text::kNoFrameBefore) + formatPlain(baud_) +
                      std::string(health_text::kNoFrameAfter);
        } else if (lastGood_) {
            const double perSecond = static_cast<double>(recentGood_.size()) /
                                     std::chrono::duration<double>(kHold).count();
            rate = std::string(health_text::kRatePrefix) + format0_0(perSecond) +
                   std::string(health_text::kRateUnit);
        }
        if (now - lastGood >= kHold) {
            stale_ = true;
        }
        counts = std::string(health_text::kGoodPrefix) +
                 formatPlain(static_cast<long long>(good_)) + std::string(health_text::kBadPrefix) +
                 formatPlain(static_cast<long long>(bad_));
    }
    bool changed = update(rateText_, std::move(rate));
    changed = update(countsText_, std::move(counts)) || changed;
    changed = update(warning_, std::move(warning)) || changed;
    if (changed || wasStale != stale_) {
        ++revision_;
    }
}

} // namespace compass
