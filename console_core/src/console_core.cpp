/*
 * Joins the serial link, the port row, the baud search and the sinks into one console the window
 * can draw. A read passes through the intake and the protocol's decoder, and then goes out on the
 * stream as accepted or rejected. Port actions go through the panel, whose label update is applied
 * before the sinks hear the port news. The baud search only returns steps, and applyBaudStep
 * carries them out on the port. Once the console has exited, reads, ticks and port actions return
 * without doing anything.
 */
#include "console_core/console_core.h"

#include "console_common/shared_texts.h"

#include <utility>

namespace compass {

ConsoleCore::ConsoleCore(SerialLink& link, const ProtocolDescription& protocol,
                         std::optional<std::filesystem::path> driveC, LocalTimeSource clock)
    : link_(link), protocol_(protocol), driveC_(std::move(driveC)), clock_(std::move(clock)),
      intake_(protocol.intake), panel_(link, protocol.portRow),
      banner_(Banner::forStyle(protocol.dial)) {
    // The stream sends in the order of adding, so the tally and the health strip have taken in a
    // reading before the search feed hears of it.
    stream_.add(tally_);
    stream_.add(health_);
    stream_.add(calibrationFeed_);
    stream_.add(reportFeed_);
    stream_.add(searchFeed_);
    // Both handlers hold `this`, so the core must stay at its address while they are set.
    // afterRead_ runs once takeRead has returned, also when it returned early.
    link_.setReadHandler([this](LineRead read) {
        takeRead(std::move(read));
        if (afterRead_) {
            afterRead_();
        }
    });
    link_.setLostHandler([this] { portLost(); });
}

ConsoleCore::~ConsoleCore() {
    // The link is only referred to and can outlive the core; without this it would call into a
    // destroyed object.
    link_.setReadHandler(nullptr);
    link_.setLostHandler(nullptr);
}

// Each read ends as one of three: rejected for its length, rejected for its checksum, or accepted.
// The lamp and the count of reads move for all three, before the verdict goes out.
void ConsoleCore::takeRead(LineRead read) {
    if (exited()) {
        return;
    }
    // A default time point means the read carries no arrival time; the present time then stands
    // in.
    const LineClock::time_point arrival =
        read.lastArrival == LineClock::time_point{} ? lineNow() : read.lastArrival;
    // Length and bytes are taken before the read is moved into the intake. Only a read of the
    // wrong length is copied, and `wrong` lives until the sinks have been called, as they get a
    // view of it.
    const std::size_t length = read.bytes.size();
    // The intake drops a read of the wrong length; the sinks see its bytes.
    ByteBuffer wrong;
    if (length != static_cast<std::size_t>(protocol_.intake.frameLength)) {
        wrong = read.bytes;
    }
    IntakeResult result = intake_.take(std::move(read.bytes));
    switch (result.lamp) {
    case LampAction::Toggle:
        lamp_ = lamp_ == ActivityLamp::Red ? ActivityLamp::TitleBar : ActivityLamp::Red;
        changed();
        break;
    case LampAction::SetRed:
        lamp_ = ActivityLamp::Red;
        changed();
        break;
    case LampAction::SetTitleBar:
        lamp_ = ActivityLamp::TitleBar;
        changed();
        break;
    case LampAction::None:
        break;
    }
    ++counts_.reads;
    if (!result.frame) {
        stream_.rejected(
            RejectedRead{Rejection::Kind::Length, length, arrival, result.errorText, wrong});
        return;
    }
    const Frame& frame = *result.frame;
    // With echoInIntake the bytes are shown before the checksum is judged, so a bad frame is
    // echoed too. Otherwise takeDecoded shows them, and only for a frame that decoded.
    if (protocol_.intake.echoInIntake) {
        showEcho(frame.bytes());
    }
    takeDecoded(protocol_.decode(frame), frame.bytes(), arrival);
}

void ConsoleCore::takeDecoded(const std::optional<DecodedFrame>& decoded,
                              std::span<const std::uint8_t> frame, LineClock::time_point arrival) {
    changed();
    if (!decoded) {
        // A frame with a bad checksum changes nothing else.
        stream_.rejected(RejectedRead{Rejection::Kind::Checksum, frame.size(), arrival,
                                      checksumErrorText(), frame});
        return;
    }
    if (!protocol_.intake.echoInIntake) {
        showEcho(frame);
    }
    showHeading(dial_, protocol_.dial, decoded->common.headingTenths, decoded->common.heading);
    // Sent last, so a sink that looks at the console finds the echo and the dial already at this
    // frame. The reading points into `decoded` and `frame`, so a sink that keeps it beyond the
    // call must copy what it needs.
    stream_.accepted(AcceptedReading(arrival, *decoded, frame));
}

void ConsoleCore::showEcho(std::span<const std::uint8_t> frame) {
    echo_ = hexEcho(frame);
    changed();
}

void ConsoleCore::bannerTick() {
    if (exited()) {
        return;
    }
    // Not a change of what the window draws from the console: the banner is
    // moved on its own tick, and the rest of the window is not drawn for it.
    banner_.tick();
}

void ConsoleCore::clockTick() {
    if (exited()) {
        return;
    }
    const LineClock::time_point now = lineNow();
    if (const std::optional<FailureLabelUpdate> reopened = panel_.watchLostDevice(now)) {
        // The label and the news come before the notice: the health strip ends any port notice
        // when it hears Reopened, so a notice shown earlier would be gone at once.
        applyPortUpdate(*reopened);
        tellPort(PortEvent::Reopened);
        health_.showPortNotice(std::string(health_text::kReconnected), NoticeTone::Normal, now);
        changed();
    }
    tellAnotherDevice(now);
    if (const std::optional<BaudStep> step = search_.tick(now)) {
        applyBaudStep(*step);
    }
    // Last, so the strip judges the line after any reopening or search step of this tick.
    health_.tick(now);
}

void ConsoleCore::portButton() {
    if (exited()) {
        return;
    }
    // The search is stopped first, so the click acts on a line set to the rate the search started
    // from.
    stopBaudSearch();
    const bool wasOpen = link_.isOpen();
    applyPortUpdate(panel_.click(portNumberText_));
    // What to tell follows from the link, not from the caption: open after the click is Opened,
    // closed after being open is Closed, and an attempt that failed from closed tells no port
    // event.
    if (link_.isOpen()) {
        tellPort(PortEvent::Opened); // a move to another number opens anew
    } else if (wasOpen) {
        tellPort(PortEvent::Closed);
    }
    changed();
}

void ConsoleCore::portNumberChanged(std::string_view text) {
    if (exited()) {
        return;
    }
    stopBaudSearch();
    portNumberText_ = text;
    panel_.portNumberChanged();
    changed();
}

void ConsoleCore::baudTextChanged(std::string_view text) {
    if (exited()) {
        return;
    }
    // The list says a rate again, whoever set it: a chosen rate ends a search.
    baudChoice_.reset();
    stopBaudSearch();
    // Read after the search has stopped, so the choice is compared with the search's starting rate
    // and not with the one it was trying.
    const int before = link_.settings().baud;
    panel_.baudTextChanged(text);
    if (link_.settings().baud != before) {
        tellPort(PortEvent::RateChanged);
    }
}

void ConsoleCore::portLost() {
    if (exited()) {
        return;
    }
    stopBaudSearch();
    // The label is updated before the news, as for the other port events, so a sink hears of the
    // loss when the port line already shows it.
    applyPortUpdate(panel_.deviceLost());
    tellPort(PortEvent::Lost);
    changed();
}

// Works as a switch: a call while a search runs cancels it and reopens the port at the starting
// rate, and a call with the port closed does nothing.
void ConsoleCore::detectBaud() {
    if (exited()) {
        return;
    }
    if (search_.running()) {
        const int from = search_.stop();
        reopenAt(from);
        health_.setBaudSearchRunning(false);
        changed();
        return;
    }
    if (!link_.isOpen()) {
        return;
    }
    baudChoice_.reset();
    applyBaudStep(search_.start(link_.settings().baud, lineNow()));
}

void ConsoleCore::heardForSearch(ReadVerdict verdict, LineClock::time_point arrival) {
    // Only a find comes of a read: the port is not opened again from within a read.
    if (const std::optional<BaudStep> step = search_.heard(verdict, arrival)) {
        applyBaudStep(*step);
    }
}

// Carries out one step of the search. Listen and NotFound reopen the port, and their notice must
// follow that, because the Closed and Opened news end a port notice. Found leaves the port alone,
// as it is already at the rate that was heard.
void ConsoleCore::applyBaudStep(const BaudStep& step) {
    const std::string rate = formatPlain(step.baud);
    switch (step.kind) {
    case BaudStep::Kind::Listen:
        if (!reopenAt(step.baud)) {
            // The port failed to open (its line says why): no search without it.
            link_.setSettings(LineSettings{search_.stop(), 'N', 8, LineSettings::StopBits::One});
            break;
        }
        health_.showPortNotice(std::string(health_text::kDetectingBefore) + rate +
                                   std::string(health_text::kDetectingAfter),
                               NoticeTone::Normal, lineNow());
        break;
    case BaudStep::Kind::Found:
        // Kept for the baud list to show, until a rate is chosen there or another search starts.
        baudChoice_ = step.baud;
        health_.showPortNotice(
            std::string(health_text::kFoundBefore) + rate + std::string(health_text::kFoundMiddle) +
                formatPlain(search_.framesInARow()) + std::string(health_text::kFoundAfter),
            NoticeTone::Normal, lineNow());
        break;
    case BaudStep::Kind::NotFound:
        // A port that could not be opened again at the start's rate says why instead.
        if (reopenAt(step.baud)) {
            health_.showPortNotice(std::string(health_text::kBaudNotFound), NoticeTone::Alert,
                                   lineNow());
        }
        break;
    }
    // Read back from the search and not set in each case, so a search given up within Listen
    // clears the flag too.
    health_.setBaudSearchRunning(search_.running());
    changed();
}

// Does nothing without a running search, so callers need not ask first. Unlike a cancel in
// detectBaud it only changes the settings and does not reopen the port; no port event follows to
// end the notice, so it is ended here.
void ConsoleCore::stopBaudSearch() {
    if (!search_.running()) {
        return;
    }
    // The line is left as the caller's action finds it, at the rate the search started from.
    link_.setSettings(LineSettings{search_.stop(), 'N', 8, LineSettings::StopBits::One});
    health_.setBaudSearchRunning(false);
    health_.endNotice(NoticeLife::Port);
    changed();
}

// Returns whether the port is open afterwards. The sinks hear Closed and then Opened, so the
// health strip starts its counts afresh at each rate; when the reopening fails they hear only
// Closed, and only if the port was open.
bool ConsoleCore::reopenAt(int baud) {
    const bool wasOpen = link_.isOpen();
    // The device the port is open on and no other, as at a return after a
    // loss: another one may have taken the name between two rates.
    applyPortUpdate(panel_.reopenAt(LineSettings{baud, 'N', 8, LineSettings::StopBits::One}));
    if (wasOpen) {
        tellPort(PortEvent::Closed);
    }
    if (!link_.isOpen()) {
        tellAnotherDevice(lineNow());
        return false;
    }
    tellPort(PortEvent::Opened);
    return true;
}

void ConsoleCore::tellAnotherDevice(LineClock::time_point now) {
    if (panel_.takeAnotherDeviceNews()) {
        health_.showPortNotice(std::string(health_text::kAnotherDevice), NoticeTone::Alert, now);
        changed();
    }
}

void ConsoleCore::keepDataRecord() {
    if (exited() || !record_) {
        return;
    }
    record_->keep();
}

std::optional<std::filesystem::path> ConsoleCore::dataRecordPath() const {
    if (!record_) {
        return std::nullopt;
    }
    // A record whose start failed still exists, so its path is given as well.
    return record_->path();
}

bool ConsoleCore::CommandPort::write(const ByteBuffer& bytes) {
    if (!core_.link_.write(bytes)) {
        return false;
    }
    // Told only after the link took the bytes, so a failed write never reaches the sinks.
    // SentCommand views the caller's buffer and holds only during the call.
    core_.stream_.sent(SentCommand{bytes, core_.lineNow()});
    return true;
}

void ConsoleCore::applyPortUpdate(const FailureLabelUpdate& update) {
    // A text replaces the whole line, a tooltip alone explains the text already there, and an
    // update with neither leaves the line as it is.
    if (update.text) {
        // A new text never keeps the explanation of an old one.
        portLine_.show(StatusSource::Port, *update.text, update.tooltip.value_or(std::string{}));
    } else if (update.tooltip) {
        portLine_.explain(*update.tooltip);
    }
}

void ConsoleCore::tellPort(PortEvent event) {
    // The rate is read from the link at this moment, so call this after the settings have changed.
    stream_.portChanged(PortNews{event, link_.settings().baud, lineNow()});
}

bool ConsoleCore::startDataRecord() {
    // Starts as a failure so that having no folder takes the same way through noteWrite as a file
    // that would not open.
    IoStatus started = IoStatus::failure("no folder for the data-record file");
    if (driveC_) {
        record_.emplace(*driveC_);
        started = record_->start(clock_());
    }
    noteWrite(started);
    return static_cast<bool>(started);
}

// A record that cannot be written is said once, with why; the text goes again
// with the next write that succeeds, unless another source has replaced it in
// the meantime.
void ConsoleCore::noteWrite(const IoStatus& status) {
    StatusLine& line = recordNoticeLine();
    if (!status) {
        if (!recordFailureShown_) {
            recordFailureShown_ = true;
            line.show(StatusSource::RecordFailure, std::string(shared_text::kRecordWriteFailed),
                      status.error());
            changed();
        }
        return;
    }
    if (recordFailureShown_) {
        // Cleared even when another source has taken the line, so the next failure is shown again.
        // withdraw says whether the text was still there, and only then is there something to
        // redraw.
        recordFailureShown_ = false;
        if (line.withdraw(StatusSource::RecordFailure)) {
            changed();
        }
    }
}

void ConsoleCore::noteRecordLine(const IoStatus& written) {
    // Every line is counted, while noteWrite speaks only when the state changes: three failures in
    // a row add three to recordFailures but show one notice.
    ++(written ? counts_.recordLines : counts_.recordFailures);
    noteWrite(written);
}

void ConsoleCore::finishExit(ExitReport report) {
    // Only the read handler goes here. The lost handler stays until the destructor, and portLost
    // itself returns once the console has exited.
    link_.setReadHandler(nullptr);
    exitReport_ = std::move(report);
}

void ConsoleCore::writeCalibrationReport(std::string_view kind, std::optional<int> status,
                                         std::string figures, bool withView,
                                         std::string_view notice) {
    CalibrationReport report;
    // Taken once for the whole report, so the line and the picture's name carry the same second.
    report.time = now();
    report.program = "compass" + std::string(protocol_.name);
    report.port = portNumberText_;
    report.device = portNumberTooltip();
    report.address = reportAddress();
    report.kind = std::string(kind);
    if (withView) {
        takeViewSummary(report, calibrationView_);
    }
    report.status = status;
    report.figures = std::move(figures);
    // Checked before the picture is made, so none is drawn that has nowhere to go.
    if (!driveC_) {
        showNotice("标定报告未写入：没有记录文件夹", NoticeTone::Alert);
        return;
    }
    const std::optional<std::string> png =
        reportPicture_ ? reportPicture_() : std::optional<std::string>{};
    const ReportWritten written = writeReport(*driveC_, report, png);
    // The line's status comes first, since the picture is not tried without it. A failed picture
    // leaves the line in the file, and the notice says so.
    if (!written.line) {
        showNotice("标定报告未写入：" + written.line.error(), NoticeTone::Alert);
    } else if (!written.picture) {
        showNotice("已写入标定报告，图片未写入：" + written.picture.error(), NoticeTone::Alert);
    } else {
        showNotice(notice.empty() ? std::string(kReportWritten)
                                  : std::string(notice) + "  " + std::string(kReportWritten));
    }
}

} // namespace compass
