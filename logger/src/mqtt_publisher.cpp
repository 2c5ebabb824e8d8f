/*
 * Publishes messages to an MQTT broker through libmosquitto without a thread of its own. Messages
 * enter a bounded queue; a limited number at a time is handed to the client, and each is confirmed
 * when the library reports it published. The caller must call service() regularly: it runs one
 * round of the library, judges the connection and sends what waits. The library's callbacks run
 * inside these calls and leave the connection's end to service(), which drops the client and plans
 * a retry with a growing pause. finish() spends the remaining time on emptying the queue.
 */
#include "logger/mqtt_publisher.h"

#include "platform/file.h"
#include "platform/socket_buffer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mosquitto.h>
#include <string_view>
#include <thread>
#include <utility>

namespace compass::logger {

namespace {

// Messages handed to the client at a time; the rest wait in the queue, where
// they are counted and bounded.
constexpr std::size_t kInFlight = 64;
constexpr int kKeepAliveSeconds = 30;
// The pause doubles from here with each failed attempt, 0.5 s, 1 s, 2 s, up to kLongestRetry.
constexpr std::chrono::milliseconds kFirstRetry{500};
// A connection that neither opens nor fails by then is given up and tried again.
constexpr std::chrono::seconds kConnectTimeout{10};
constexpr int kSendBufferBytes = 16 * 1024; // the system doubles it
// A CA file is read this far for its first certificate.
constexpr std::size_t kLongestCaFile = 1 << 20;
constexpr std::string_view kCertificateBegins = "-----BEGIN CERTIFICATE-----";

// Said with errno, as the library means it, for the codes that stand for errno.
std::string withErrno(int rc) {
    // errno is read at once, so nothing that may change it should come between the failed library
    // call and this one.
    return rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(errno)) : mqttErrorText(rc);
}

} // namespace

std::variant<MqttBroker, std::string> parseMqttUrl(const std::string& url, int defaultPort) {
    constexpr std::string_view scheme = "mqtt://";
    if (!url.starts_with(scheme)) {
        return "a broker is given as mqtt://host[:port], not \"" + url + "\"";
    }
    std::string rest = url.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/') {
        rest.pop_back();
    }
    MqttBroker broker;
    broker.port = defaultPort;
    std::string host = rest;
    if (rest.starts_with('[')) { // [v6 address]
        const std::size_t close = rest.find(']');
        if (close == std::string::npos) {
            return "no closing ] in \"" + url + "\"";
        }
        host = rest.substr(1, close - 1);
        // From here on rest is either empty or starts with the colon before the port; the two
        // branches below keep to the same rule.
        rest = rest.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) {
            return "only a port may follow the host in \"" + url + "\"";
        }
    } else if (const std::size_t colon = rest.find(':'); colon != std::string::npos) {
        host = rest.substr(0, colon);
        rest = rest.substr(colon);
    } else {
        rest.clear();
    }
    if (!rest.empty()) {
        const std::string digits = rest.substr(1);
        int port = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // from_chars() stops at the first character that is no digit, so the end is compared as
        // well: "1883x" is refused, and so is a colon with nothing after it.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
            port < 1 || port > 65535) {
            return "the port in \"" + url + "\" is not a number from 1 to 65535";
        }
        broker.port = port;
    }
    // Refuses a path, a query or a user name in the URL, such as user@station, instead of looking
    // up a host of that name.
    if (host.empty() || host.find_first_of("/?#@ ") != std::string::npos) {
        return "no host in \"" + url + "\"";
    }
    broker.host = host;
    return broker;
}

std::string mqttErrorText(int code) {
    switch (code) {
    case MOSQ_ERR_AUTH_CONTINUE:
        return "authentication goes on";
    case MOSQ_ERR_NO_SUBSCRIBERS:
        return "no subscribers";
    case MOSQ_ERR_SUB_EXISTS:
        return "the subscription exists already";
    case MOSQ_ERR_CONN_PENDING:
        return "the connection is still being made";
    case MOSQ_ERR_SUCCESS:
        return "no error";
    case MOSQ_ERR_NOMEM:
        return "out of memory";
    case MOSQ_ERR_PROTOCOL:
        return "the broker broke the MQTT protocol";
    case MOSQ_ERR_INVAL:
        return "a value the library does not take";
    case MOSQ_ERR_NO_CONN:
        return "not connected";
    case MOSQ_ERR_CONN_REFUSED:
        return "the broker refused the connection";
    case MOSQ_ERR_NOT_FOUND:
        return "not found";
    case MOSQ_ERR_CONN_LOST:
        return "the connection was lost";
    case MOSQ_ERR_TLS:
        return "a TLS error (is the broker's certificate signed by the CA file, "
               "and does the broker speak TLS on this port?)";
    case MOSQ_ERR_PAYLOAD_SIZE:
        return "a message too large for MQTT";
    case MOSQ_ERR_NOT_SUPPORTED:
        return "not supported by the library";
    case MOSQ_ERR_AUTH:
        return "authentication failed";
    case MOSQ_ERR_ACL_DENIED:
        return "the broker does not let this user publish to the topic";
    case MOSQ_ERR_UNKNOWN:
        return "an unknown error";
    case MOSQ_ERR_ERRNO:
        return "a system error";
    case MOSQ_ERR_EAI:
        return "the broker's name cannot be looked up";
    case MOSQ_ERR_PROXY:
        return "a proxy error";
    case MOSQ_ERR_PLUGIN_DEFER:
        return "deferred by a plugin";
    case MOSQ_ERR_MALFORMED_UTF8:
        return "a text that is not UTF-8";
    case MOSQ_ERR_KEEPALIVE:
        return "the broker did not answer within the keepalive interval";
    case MOSQ_ERR_LOOKUP:
        return "the broker's name was not found";
    case MOSQ_ERR_MALFORMED_PACKET:
        return "a malformed packet from the broker";
    case MOSQ_ERR_DUPLICATE_PROPERTY:
        return "a property given twice";
    case MOSQ_ERR_TLS_HANDSHAKE:
        return "the TLS handshake failed";
    case MOSQ_ERR_QOS_NOT_SUPPORTED:
        return "the broker does not support this QoS";
    case MOSQ_ERR_OVERSIZE_PACKET:
        return "a packet larger than the broker takes";
    case MOSQ_ERR_OCSP:
        return "the broker's certificate was revoked (OCSP)";
    case MOSQ_ERR_TIMEOUT:
        return "timed out";
    case MOSQ_ERR_RETAIN_NOT_SUPPORTED:
        return "the broker does not support retained messages";
    case MOSQ_ERR_TOPIC_ALIAS_INVALID:
        return "an invalid topic alias";
    case MOSQ_ERR_ADMINISTRATIVE_ACTION:
        return "ended by the broker's administrator";
    case MOSQ_ERR_ALREADY_EXISTS:
        return "exists already";
    default:
        return "library error " + std::to_string(code);
    }
}

// The codes are the return codes of an MQTT 3.1.1 CONNACK, a different set from the library's
// errors in mqttErrorText(). Keep the two apart: 5 means something else there.
std::string connackText(int code) {
    switch (code) {
    case 1:
        return "unacceptable protocol version";
    case 2:
        return "identifier rejected";
    case 3:
        return "broker unavailable";
    case 4:
        return "bad user name or password";
    case 5:
        return "not authorised";
    default:
        return "refusal code " + std::to_string(code);
    }
}

MqttPublisher::MqttPublisher(MqttSettings settings, Note note)
    : settings_(std::move(settings)), note_(std::move(note)),
      queue_(settings_.queueMessages, settings_.queueBytes) {
    // The library must be initialised before any other call to it. No client is made here; the
    // first service() that finds its retry time reached does that.
    mosquitto_lib_init();
}

MqttPublisher::~MqttPublisher() {
    // The client has to go before the library is cleaned up.
    if (client_ != nullptr) {
        mosquitto_destroy(client_);
    }
    mosquitto_lib_cleanup();
}

// Checks the CA file before the run and gives the problem, or nothing when it will do or none is
// set. Only the marker of a certificate is looked for; whether it can be decoded shows when TLS is
// set up.
std::optional<std::string> MqttPublisher::check() const {
    if (settings_.caFile.empty()) {
        return std::nullopt;
    }
    // A link is followed (the system's certificates are links), but only to a
    // regular file: a FIFO would hold the start, an endless device the TLS set-up.
    using platform::File;
    std::error_code error;
    File file = File::open(settings_.caFile, File::Access::Read, File::Creation::Existing,
                           File::Links::Follow, error);
    if (error) {
        // On Linux, opening a socket file fails with this code, so it is told as a wrong kind of
        // file and not as one that cannot be read.
        return settings_.caFile + (error == std::errc::no_such_device_or_address
                                       ? ": not a regular file"
                                       : ": cannot be read");
    }
    platform::FileStatus info;
    const bool regular = !file.status(info) && info.kind == platform::FileStatus::Kind::Regular;
    // Left empty for anything but a regular file, which is then not read at all.
    std::string text(regular ? kLongestCaFile : 0, '\0');
    std::ptrdiff_t got = 0;
    if (regular) {
        got = file.read(text.data(), text.size(), error);
    }
    file.close();
    if (!regular) {
        return settings_.caFile + ": not a regular file";
    }
    if (got < 0) {
        return settings_.caFile + ": cannot be read";
    }
    text.resize(static_cast<std::size_t>(got));
    // Without one the TLS set-up fails at every attempt, and nothing is published.
    if (text.find(kCertificateBegins) == std::string::npos) {
        return settings_.caFile + ": holds no certificate (a PEM file with \"" +
               std::string(kCertificateBegins) + "\")";
    }
    return std::nullopt;
}

// -1 while there is no client. The descriptor changes with each connection, so whoever watches it
// must ask again after a reconnect.
int MqttPublisher::socket() const {
    return client_ == nullptr ? -1 : mosquitto_socket(client_);
}

bool MqttPublisher::wantsWrite() const {
    return client_ != nullptr && mosquitto_want_write(client_);
}

// A fresh client for every attempt: the library keeps no message of an
// earlier connection, so each message is sent again only from the queue.
bool MqttPublisher::connectClient() {
    // Without an identifier the library makes one up, which requires the clean session asked for
    // by true. The last argument comes back to the callbacks as self.
    client_ = mosquitto_new(nullptr, true, this);
    if (client_ == nullptr) {
        return false;
    }
    // A new socket may get the same descriptor number as the old one; this count tells the two
    // connections apart.
    ++connections_;
    mosquitto_connect_callback_set(client_, &MqttPublisher::onConnect);
    mosquitto_disconnect_callback_set(client_, &MqttPublisher::onDisconnect);
    mosquitto_publish_callback_set(client_, &MqttPublisher::onPublish);
    if (!settings_.user.empty()) {
        mosquitto_username_pw_set(client_, settings_.user.c_str(),
                                  settings_.password ? settings_.password->c_str() : nullptr);
    }
    return true;
}

// Starts one attempt and returns without waiting for the broker's answer. onConnect() ends it with
// success or a refusal, and trouble() gives it up after kConnectTimeout. An attempt that fails
// right here goes to lose(), which sets the next retry.
void MqttPublisher::connect(Clock::time_point now) {
    if (client_ != nullptr) {
        mosquitto_destroy(client_);
        client_ = nullptr;
    }
    connected_ = false;
    connecting_ = false;
    if (!connectClient()) {
        lose(now, "cannot make an MQTT client");
        return;
    }
    if (!settings_.caFile.empty()) {
        // TLS has to be set before the connection is started, and again for each attempt, since
        // each has a new client.
        const int rc = mosquitto_tls_set(client_, settings_.caFile.c_str(), nullptr, nullptr,
                                         nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            lose(now, "TLS: " + mqttErrorText(rc));
            return;
        }
    }
    const int rc = mosquitto_connect_async(client_, settings_.broker.host.c_str(),
                                           settings_.broker.port, settings_.keepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        lose(now, withErrno(rc));
        return;
    }
    // QoS 0 counts a message once it is in the socket: a small send buffer
    // keeps that close to "sent", and lets a broker that reads nothing show
    // as a stall within seconds instead of after megabytes.
    platform::setSendBuffer(mosquitto_socket(client_), kSendBufferBytes);
    connecting_ = true;
    // Cleared for the new attempt, as the flag may still stand from the client before; trouble()
    // would otherwise end this connection in its first round.
    disconnected_ = false;
    connectStarted_ = now;
}

// The one way a connection or an attempt ends in failure. It must not be called from a callback,
// because it destroys the client that the library would still be working with.
void MqttPublisher::lose(Clock::time_point now, const std::string& why) {
    // Read before the flag is cleared: it chooses the wording, whether the note is given again,
    // and whether the pause starts over.
    const bool wasConnected = connected_;
    connected_ = false;
    connecting_ = false;
    queue_.connectionLost();
    if (client_ != nullptr) {
        mosquitto_destroy(client_);
        client_ = nullptr;
    }
    // Said once per kind of trouble, not at every retry.
    const std::string text = wasConnected ? "lost the broker " : "cannot reach the broker ";
    const std::string line = text + settings_.broker.host + ":" +
                             std::to_string(settings_.broker.port) + " (" + why + ")";
    if (wasConnected || why != lastProblem_) {
        // The shift turns bytes into megabytes: 16777216 >> 20 is 16.
        note_(line + "; messages wait (at most " + std::to_string(settings_.queueMessages) + ", " +
              std::to_string(settings_.queueBytes >> 20) + " MB) while it retries");
    }
    lastProblem_ = why;
    if (wasConnected) {
        retryPause_ = kFirstRetry;
    }
    retryAt_ = now + retryPause_;
    // Doubled after its use, so it is the pause for the failure after this one. Following a lost
    // connection the waits are 0.5 s, 1 s, 2 s and so on.
    retryPause_ = std::min(kLongestRetry, retryPause_ * 2);
}

// Queued first in every case, so a message that comes while the broker is away waits for the
// connection. When connected, it goes out at once if there is room in flight.
void MqttPublisher::publish(std::string message) {
    queue_.accept(std::move(message));
    sendWaiting(Clock::now());
}

void MqttPublisher::sendWaiting(Clock::time_point now) {
    if (!connected_ || client_ == nullptr) {
        return;
    }
    while (queue_.hasWaiting() && queue_.inFlight() < kInFlight) {
        const std::string& message = queue_.next();
        // With nothing in flight the stall timer starts afresh. Otherwise a quiet time counts:
        // after 40 s without a message and a keepalive of 30 s, the next one would look stalled as
        // soon as it was sent.
        if (queue_.inFlight() == 0) {
            lastProgress_ = now;
        }
        int id = 0;
        // The library may call onPublish() before mosquitto_publish() returns, when a QoS 0
        // message goes straight into the socket. The queue does not know the id yet, so
        // onPublish() sets it aside while this flag is up.
        publishing_ = true;
        const int rc = mosquitto_publish(client_, &id, settings_.topic.c_str(),
                                         static_cast<int>(message.size()), message.data(),
                                         settings_.qos, false);
        publishing_ = false;
        if (rc != MOSQ_ERR_SUCCESS) {
            // The next service() sees the connection's state and reconnects.
            break;
        }
        queue_.handedOver(id);
        // Confirmed only now that handedOver() has given the queue the id. The exchange empties
        // the list for the next message.
        for (const int early : std::exchange(confirmedEarly_, {})) {
            confirm(early);
        }
    }
}

void MqttPublisher::confirm(int id) {
    queue_.confirmed(id);
    lastProgress_ = Clock::now();
}

// Gives the reason to end the connection, or nothing while all is well. It changes state too: it
// takes the refusal, counts stalls and may set fatal_, so call it once per round.
std::optional<std::string> MqttPublisher::trouble(int rc, Clock::time_point now) {
    // The refusal first: the library reports it as an error of the round too.
    if (refusal_) {
        const int reason = std::exchange(refusal_, std::nullopt).value();
        // Other refusals, such as 3 for an unavailable broker, may pass and are retried.
        if (reason == 4 || reason == 5) {
            // Trying again cannot help: the user or the password is wrong.
            fatal_ = "the broker " + settings_.broker.host + ":" +
                     std::to_string(settings_.broker.port) +
                     " refused the connection: " + connackText(reason) +
                     (settings_.user.empty() ? " (no --mqtt-user given)"
                                             : " (user " + settings_.user + ")");
        }
        return "refused: " + connackText(reason);
    }
    const std::string keepAlive = std::to_string(settings_.keepAliveSeconds) + " s";
    if (rc == MOSQ_ERR_KEEPALIVE) {
        ++stalls_;
        return "stalled: no answer within the keepalive interval of " + keepAlive;
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        return withErrno(rc);
    }
    if (disconnected_) {
        return "disconnected";
    }
    if (connecting_ && now - connectStarted_ > kConnectTimeout) {
        return "no answer";
    }
    // Catches a broker that keeps the connection open but confirms nothing. It applies only with
    // messages in flight, as an idle connection makes no progress either.
    if (connected_ && queue_.inFlight() > 0 &&
        now - lastProgress_ > std::chrono::seconds(settings_.keepAliveSeconds)) {
        ++stalls_;
        return "stalled: its socket took nothing for " + keepAlive;
    }
    return std::nullopt;
}

// One step without waiting, meant to be called again and again. After a fatal refusal it does
// nothing more; without a client it connects once the retry is due.
void MqttPublisher::service(Clock::time_point now) {
    if (fatal_) {
        return;
    }
    if (client_ == nullptr) {
        if (now >= retryAt_) {
            connect(now);
        }
        return;
    }
    // A timeout of 0 returns at once, so the caller's event loop is not held up. The callbacks run
    // in here, and trouble() then reads the flags they left.
    const int rc = mosquitto_loop(client_, 0, 1);
    if (const auto why = trouble(rc, now)) {
        lose(now, *why);
        return;
    }
    sendWaiting(now);
}

// Blocks until the queue is empty, the deadline passes or the broker refuses for good. It drives
// the connection itself, so the event loop need not run.
void MqttPublisher::finish(Clock::time_point deadline) {
    while (queue_.held() > 0 && Clock::now() < deadline && !fatal_) {
        // The next attempt would come after the deadline, so waiting for it would gain nothing.
        if (!connected_ && client_ == nullptr && retryAt_ > deadline) {
            break;
        }
        service(Clock::now());
        if (client_ == nullptr || !connected_) {
            // Waiting for the connection or its retry.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else if (client_ != nullptr) {
            // Waits in the library for up to 20 ms, so that a confirmation ends the wait early,
            // where a plain sleep would not notice it.
            mosquitto_loop(client_, 20, 1);
        }
    }
    if (client_ != nullptr && connected_) {
        // Takes leave with a DISCONNECT, so the broker does not see a broken connection; the round
        // after it gives the packet up to 100 ms to get out.
        mosquitto_disconnect(client_);
        mosquitto_loop(client_, 100, 1);
    }
    // What could not be sent or confirmed in time is given up here.
    queue_.dropAll();
}

// Called with the broker's answer to the connection request. A refusal is only noted; trouble()
// turns it into the reason in the same round.
void MqttPublisher::onConnect(mosquitto*, void* self, int rc) {
    auto& publisher = *static_cast<MqttPublisher*>(self);
    publisher.connecting_ = false;
    if (rc != 0) {
        publisher.refusal_ = rc;
        return;
    }
    publisher.connected_ = true;
    publisher.retryPause_ = kFirstRetry;
    publisher.note_(std::string(publisher.everConnected_ ? "reconnected to " : "connected to ") +
                    publisher.settings_.broker.host + ":" +
                    std::to_string(publisher.settings_.broker.port));
    publisher.everConnected_ = true;
    // Forgotten on success, so that the same trouble is told again if it comes back later.
    publisher.lastProblem_.clear();
}

void MqttPublisher::onDisconnect(mosquitto*, void* self, int) {
    // service() ends the connection, which also tells whether there was one.
    static_cast<MqttPublisher*>(self)->disconnected_ = true;
}

// Reports a QoS 0 message once it is written to the socket and a QoS 1 message once the broker has
// acknowledged it.
void MqttPublisher::onPublish(mosquitto*, void* self, int id) {
    auto& publisher = *static_cast<MqttPublisher*>(self);
    if (publisher.publishing_) {
        publisher.confirmedEarly_.push_back(id);
    } else {
        publisher.confirm(id);
    }
}

} // namespace compass::logger
