#pragma once

#include "logger/publish_queue.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct mosquitto;

namespace compass::logger {

struct MqttBroker {
    std::string host;
    int port = 1883;
};

// "mqtt://host[:port]", `defaultPort` unless the port is given; the reason
// when the text is no such address.
std::variant<MqttBroker, std::string> parseMqttUrl(const std::string& url, int defaultPort);

struct MqttSettings {
    MqttBroker broker;
    std::string topic;
    int qos = 0;
    std::string user;                    // empty: none
    std::optional<std::string> password; // only with a user
    std::string caFile;                  // empty: no TLS
    int keepAliveSeconds = 30;
    std::size_t queueMessages = 10000;
    std::size_t queueBytes = std::size_t(16) << 20;
};

// The library's error codes and the broker's refusals, in words.
std::string mqttErrorText(int code);
std::string connackText(int code);

// Publishes each message to one topic of a broker, on the caller's thread:
// service() does the network work and must be called often (a timer), when
// socket() is readable or, while wantsWrite(), writable. A broker that is down
// or goes away does not stop the logger: the messages wait in a bounded queue
// while the client reconnects with a growing pause, and what no longer fits is
// dropped and counted. A broker that refuses the user ends the publishing:
// fatal() then says why.
class MqttPublisher {
public:
    using Clock = std::chrono::steady_clock;
    using Note = std::function<void(const std::string&)>;

    MqttPublisher(MqttSettings settings, Note note);
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Why the settings cannot work at all: a CA file that cannot be read or
    // holds no certificate.
    std::optional<std::string> check() const;

    void publish(std::string message);
    void service(Clock::time_point now);
    // Sends what is held until `deadline`, then disconnects; what is still
    // held then counts as dropped.
    void finish(Clock::time_point deadline);

    bool connected() const { return connected_; }
    const PublishQueue& queue() const { return queue_; }
    const std::optional<std::string>& fatal() const { return fatal_; }
    // Times the socket took nothing for the keepalive interval and was left.
    std::uint64_t stalls() const { return stalls_; }

    // The connection's socket (-1: none) and a count that changes with every
    // new connection, for a caller that watches the socket.
    int socket() const;
    std::uint64_t connection() const { return connections_; }
    bool wantsWrite() const;

    // The longest pause between two attempts to connect.
    static constexpr std::chrono::milliseconds kLongestRetry{8000};

private:
    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onPublish(mosquitto*, void* self, int id);

    void connect(Clock::time_point now);
    bool connectClient();
    void lose(Clock::time_point now, const std::string& why);
    void sendWaiting(Clock::time_point now);
    void confirm(int id);
    // The trouble of the connection after a round of network work, if any.
    std::optional<std::string> trouble(int rc, Clock::time_point now);

    MqttSettings settings_;
    Note note_;
    PublishQueue queue_;
    mosquitto* client_ = nullptr;
    bool connecting_ = false;
    bool connected_ = false;
    bool disconnected_ = false;
    Clock::time_point connectStarted_{};
    bool everConnected_ = false;
    std::optional<int> refusal_; // the broker's answer to the last CONNECT, when it refused
    std::string lastProblem_;
    Clock::time_point retryAt_{};
    std::chrono::milliseconds retryPause_{500};
    // Confirmations that came inside mosquitto_publish, before its id was known.
    std::vector<int> confirmedEarly_;
    bool publishing_ = false;
    // The last sign that the socket takes messages: a confirmation, or the
    // first message handed over after none was in flight.
    Clock::time_point lastProgress_{};
    std::uint64_t stalls_ = 0;
    std::uint64_t connections_ = 0;
    std::optional<std::string> fatal_;
};

} // namespace compass::logger
