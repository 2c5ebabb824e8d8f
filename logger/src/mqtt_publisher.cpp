#include "logger/mqtt_publisher.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mosquitto.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace compass::logger {

namespace {

// Messages handed to the client at a time; the rest wait in the queue, where
// they are counted and bounded.
constexpr std::size_t kInFlight = 64;
constexpr int kKeepAliveSeconds = 30;
constexpr std::chrono::milliseconds kFirstRetry{500};
// A connection that neither opens nor fails by then is given up and tried again.
constexpr std::chrono::seconds kConnectTimeout{10};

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
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
            port < 1 || port > 65535) {
            return "the port in \"" + url + "\" is not a number from 1 to 65535";
        }
        broker.port = port;
    }
    if (host.empty() || host.find_first_of("/?#@ ") != std::string::npos) {
        return "no host in \"" + url + "\"";
    }
    broker.host = host;
    return broker;
}

MqttPublisher::MqttPublisher(MqttSettings settings, Note note, std::size_t capacity)
    : settings_(std::move(settings)), note_(std::move(note)), capacity_(capacity),
      queue_(capacity) {
    mosquitto_lib_init();
}

MqttPublisher::~MqttPublisher() {
    if (client_ != nullptr) {
        mosquitto_destroy(client_);
    }
    mosquitto_lib_cleanup();
}

std::optional<std::string> MqttPublisher::check() const {
    if (settings_.caFile.empty()) {
        return std::nullopt;
    }
    // A link is followed (the system's certificates are links), but only to a
    // regular file: a FIFO would hold the start, an endless device the TLS set-up.
    const int fd = ::open(settings_.caFile.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return settings_.caFile + (errno == ENXIO ? ": not a regular file" : ": cannot be read");
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular) {
        return settings_.caFile + ": not a regular file";
    }
    return std::nullopt;
}

void MqttPublisher::connect(SteadyClock::time_point now) {
    // A fresh client for every attempt: the library keeps no message of an
    // earlier connection, so each message is sent again only from the queue.
    if (client_ != nullptr) {
        mosquitto_destroy(client_);
        client_ = nullptr;
    }
    connected_ = false;
    connecting_ = false;
    client_ = mosquitto_new(nullptr, true, this);
    if (client_ == nullptr) {
        lose(now, "cannot make an MQTT client");
        return;
    }
    mosquitto_connect_callback_set(client_, &MqttPublisher::onConnect);
    mosquitto_disconnect_callback_set(client_, &MqttPublisher::onDisconnect);
    mosquitto_publish_callback_set(client_, &MqttPublisher::onPublish);
    if (!settings_.user.empty()) {
        mosquitto_username_pw_set(client_, settings_.user.c_str(),
                                  settings_.password ? settings_.password->c_str() : nullptr);
    }
    if (!settings_.caFile.empty()) {
        const int rc = mosquitto_tls_set(client_, settings_.caFile.c_str(), nullptr, nullptr,
                                         nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            lose(now, std::string("TLS: ") + mosquitto_strerror(rc));
            return;
        }
    }
    const int rc = mosquitto_connect_async(client_, settings_.broker.host.c_str(),
                                           settings_.broker.port, kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        lose(now,
             rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(errno)) : mosquitto_strerror(rc));
        return;
    }
    connecting_ = true;
    disconnected_ = false;
    connectStarted_ = now;
}

void MqttPublisher::lose(SteadyClock::time_point now, const std::string& why) {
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
        note_(line + "; messages wait (at most " + std::to_string(capacity_) +
              ") while it retries");
    }
    lastProblem_ = why;
    if (wasConnected) {
        retryPause_ = kFirstRetry;
    }
    retryAt_ = now + retryPause_;
    retryPause_ = std::min(kLongestRetry, retryPause_ * 2);
}

void MqttPublisher::publish(std::string message) {
    queue_.accept(std::move(message));
    sendWaiting();
}

void MqttPublisher::sendWaiting() {
    if (!connected_ || client_ == nullptr) {
        return;
    }
    while (queue_.hasWaiting() && queue_.inFlight() < kInFlight) {
        const std::string& message = queue_.next();
        int id = 0;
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
        for (const int early : std::exchange(confirmedEarly_, {})) {
            queue_.confirmed(early);
        }
    }
}

void MqttPublisher::service(SteadyClock::time_point now) {
    if (client_ == nullptr) {
        if (now >= retryAt_) {
            connect(now);
        }
        return;
    }
    const int rc = mosquitto_loop(client_, 0, 1);
    if (rc != MOSQ_ERR_SUCCESS) {
        lose(now,
             rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(errno)) : mosquitto_strerror(rc));
        return;
    }
    if (refusal_) {
        const int reason = *refusal_;
        refusal_.reset();
        lose(now, std::string("refused: ") + mosquitto_connack_string(reason));
        return;
    }
    if (disconnected_) {
        lose(now, "disconnected");
        return;
    }
    if (connecting_ && now - connectStarted_ > kConnectTimeout) {
        lose(now, "no answer");
        return;
    }
    sendWaiting();
}

void MqttPublisher::finish(SteadyClock::time_point deadline) {
    while (queue_.held() > 0 && SteadyClock::now() < deadline) {
        if (!connected_ && client_ == nullptr && retryAt_ > deadline) {
            break;
        }
        service(SteadyClock::now());
        if (client_ == nullptr || !connected_) {
            // Waiting for the connection or its retry.
            struct timespec pause {
                0, 20'000'000
            };
            ::nanosleep(&pause, nullptr);
        } else if (client_ != nullptr) {
            mosquitto_loop(client_, 20, 1);
        }
    }
    if (client_ != nullptr && connected_) {
        mosquitto_disconnect(client_);
        mosquitto_loop(client_, 100, 1);
    }
    queue_.dropAll();
}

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
    publisher.lastProblem_.clear();
}

void MqttPublisher::onDisconnect(mosquitto*, void* self, int) {
    // service() ends the connection, which also tells whether there was one.
    static_cast<MqttPublisher*>(self)->disconnected_ = true;
}

void MqttPublisher::onPublish(mosquitto*, void* self, int id) {
    auto& publisher = *static_cast<MqttPublisher*>(self);
    if (publisher.publishing_) {
        publisher.confirmedEarly_.push_back(id);
    } else {
        publisher.queue_.confirmed(id);
    }
}

} // namespace compass::logger
