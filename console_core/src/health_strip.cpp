/*
 * Judges from arrival times whether the serial line is healthy, and turns that into the rate,
 * counts and warning texts and a flag that the readouts are old. Readings, rejected reads and port
 * events only note times and counts; refresh works out everything shown from them. It knows no
 * time but the one it is given, so silence shows only if tick keeps being called. revision_ rises
 * when something shown has changed, which tells a drawer when to draw again.
 */
#include "console_core/health_strip.h"

#include "console_common/number_text.h"
#include "protocol/protocol_description.h"

#include <utility>

namespace compass {

namespace {

// Sets `field` and says whether it changed.
template <typename T> bool update(T& field, T value) {
    // Assigns only a differing value, so a text worked out again with the same result does not
    // raise the revision.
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
    // An implausible frame passed its checksum, so it counts as neither good nor bad. It still
    // goes to other(), so a line that brings nothing else ends in the wrong-rate warning.
    if (!isPlausible(reading.reading)) {
        ++implausible_;
        other(reading.arrival);
        return;
    }
    ++good_;
    lastRead_ = reading.arrival;
    lastGood_ = reading.arrival;
    recentGood_.push_back(reading.arrival);
    refresh(reading.arrival);
}

void HealthStrip::rejected(const RejectedRead& read) {
    if (!open_) {
        return;
    }
    ++bad_;
    other(read.arrival);
}

void HealthStrip::other(LineClock::time_point arrival) {
    // Only lastRead_ moves, not lastGood_: the line is not silent, but the time without a good
    // frame goes on growing.
    lastRead_ = arrival;
    recentOther_.push_back(arrival);
    refresh(arrival);
}

void HealthStrip::portChanged(const PortNews& news) {
    baud_ = news.baud;
    // Any other port event outdates what a port notice says; a mere change of rate leaves it up.
    if (news.event != PortEvent::RateChanged) {
        endNotice(NoticeLife::Port);
    }
    switch (news.event) {
    case PortEvent::Opened:
    case PortEvent::Reopened:
        open_ = true;
        // Stands in for the last byte and the last good frame until there are any, so a warning
        // can come no sooner than kHold after the open.
        since_ = news.at;
        lastRead_.reset();
        lastGood_.reset();
        recentGood_.clear();
        recentOther_.clear();
        good_ = 0;
        bad_ = 0;
        implausible_ = 0;
        // refresh takes this flag as its earlier state, so a warning from before the open would
        // otherwise carry over. stale_ is left alone: greyed readouts stay grey until a good frame
        // comes.
        wrongRate_ = false;
        break;
    case PortEvent::Closed:
        open_ = false;
        wrongRate_ = false;
        break;
    case PortEvent::Lost:
        open_ = false;
        wrongRate_ = false;
        // Counted here because refresh notes stale_ only after this change and would not see it.
        // Closed leaves the flag as it is.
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

void HealthStrip::showNotice(std::string text, NoticeTone tone, NoticeLife life) {
    // Both are set, whichever changed.
    const bool textChanged = update(notice_, std::move(text));
    const bool toneChanged = update(noticeTone_, tone);
    // Set even when text and tone are the same, so a repeated notice takes on the new life without
    // being drawn again.
    noticeLife_ = life;
    if (textChanged || toneChanged) {
        ++revision_;
    }
}

void HealthStrip::showPortNotice(std::string text, NoticeTone tone, LineClock::time_point at) {
    showNotice(std::move(text), tone, NoticeLife::Port);
    // Showing the same port notice again puts off its end.
    noticeUntil_ = at + kPortNoticeFor;
}

void HealthStrip::endNotice(NoticeLife life) {
    // Ends only a notice of the given life, so a port event does not remove one that has nothing
    // to do with the port.
    if (noticeLife_ == life && !notice_.empty()) {
        clearNotice();
    }
}

void HealthStrip::setBaudSearchRunning(bool running) {
    if (update(searchRunning_, running)) {
        ++revision_;
    }
}

void HealthStrip::clearNotice() {
    showNotice({}, NoticeTone::Normal);
}

// Ends an outdated notice, drops arrivals older than kHold, picks at most one warning and then
// compares with what was shown. While the port is closed the texts stay empty, which clears them.
void HealthStrip::refresh(LineClock::time_point now) {
    if (noticeLife_ == NoticeLife::Port && now >= noticeUntil_) {
        endNotice(NoticeLife::Port);
    }
    const bool wasStale = stale_;
    const bool wasWrongRate = wrongRate_;
    std::string rate;
    std::string counts;
    std::string warning;
    if (open_) {
        for (auto* recent : {&recentGood_, &recentOther_}) {
            // Arrivals are added in order of time, so the oldest is in front and the loop can stop
            // at the first that is recent enough.
            while (!recent->empty() && now - recent->front() >= kHold) {
                recent->pop_front();
            }
        }
        const LineClock::time_point lastByte = lastRead_ ? *lastRead_ : since_;
        const LineClock::time_point lastGood = lastGood_ ? *lastGood_ : since_;
        // Once shown, the wrong-rate warning stays while the rest outnumber
        // the good frames: at a wrong rate one read now and then passes. A
        // first read cut short at the open raises none.
        const bool outnumbered = recentOther_.size() > recentGood_.size();
        wrongRate_ = false;
        if (now - lastByte >= kHold) {
            warning = health_text::kSilent;
        } else if (now - lastGood >= kHold || (wasWrongRate && outnumbered)) {
            wrongRate_ = true;
            warning = std::string(health_text::kNoFrameBefore) + formatPlain(baud_) +
                      std::string(health_text::kNoFrameAfter);
        } else if (lastGood_) {
            // Divided by the whole of kHold even just after an open, so the rate climbs until the
            // port has been open that long.
            const double perSecond = static_cast<double>(recentGood_.size()) /
                                     std::chrono::duration<double>(kHold).count();
            rate = std::string(health_text::kRatePrefix) + format0_0(perSecond) +
                   std::string(health_text::kRateUnit);
            // Good frames since the open, and no warning: the readouts are live.
            stale_ = false;
        }
        if (!warning.empty()) {
            stale_ = true;
        }
        counts = std::string(health_text::kGoodPrefix) +
                 formatPlain(static_cast<long long>(good_)) + std::string(health_text::kBadPrefix) +
                 formatPlain(static_cast<long long>(bad_));
        if (implausible_ > 0) {
            counts += std::string(health_text::kImplausiblePrefix) +
                      formatPlain(static_cast<long long>(implausible_));
        }
    }
    bool changed = update(rateText_, std::move(rate));
    // update stands left of the || so that it runs each time; the other way round, an earlier
    // change would skip it and leave the old text.
    changed = update(countsText_, std::move(counts)) || changed;
    changed = update(warning_, std::move(warning)) || changed;
    if (changed || wasStale != stale_ || wasWrongRate != wrongRate_) {
        ++revision_;
    }
}

} // namespace compass
