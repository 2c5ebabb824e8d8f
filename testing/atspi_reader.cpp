/*
 * Builds a plain tree of names, descriptions and roles from what this very process exposes over
 * AT-SPI. Opening asks the session bus where the accessibility bus is, connects there, and polls
 * the registry until an entry owned by this process id turns up. Reading then walks that entry's
 * objects from the root, depth first. The registry and object requests share one helper that runs
 * an event loop while it waits, so the asking thread can also serve the answers.
 */
#include "atspi_reader.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <unistd.h>
#include <utility>

namespace compass::testing {

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
// Qt keeps connections by name, so a second reader opened while one lives would get the same
// connection.
const QString kConnectionName = QStringLiteral("compass-atspi-reader");
// Bounds on a call and on the wait for the bridge to come up: far above
// what either takes, so that a loaded machine still passes.
constexpr int kCallMs = 20000;
constexpr qint64 kComeUpMs = 60000;
// Deeper than any window of ours nests its controls.
constexpr int kMostDepth = 12;

// Waits in an event loop, so that this program's own bridge can answer, and
// ends that loop by a timer of its own: a call blocking with the window's
// events was seen, on a loaded machine, to wait far past its bound.
QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& path,
                  const QString& interface, const QString& method, const QVariantList& args = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    QDBusPendingCall pending = bus.asyncCall(message, kCallMs);
    if (!pending.isFinished()) {
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(kCallMs, &loop, &QEventLoop::quit);
        if (!pending.isFinished()) {
            // User input stays queued during the wait, so a click or key cannot change the window
            // in the middle of a call.
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    if (!pending.isFinished()) {
        return message.createErrorReply(QDBusError::Timeout, QStringLiteral("no reply in time"));
    }
    return pending.reply();
}

// An a(so) reply: the (bus name, object path) of each child.
std::vector<std::pair<QString, QString>> references(const QDBusMessage& reply) {
    std::vector<std::pair<QString, QString>> found;
    // A failed or timed-out call counts as no children: open() then tries another round, and
    // readNode() makes a leaf.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return found;
    }
    // Must stay const: on a non-const argument beginStructure() and endStructure() pick the
    // overloads that write.
    const auto list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        found.emplace_back(service, path.path());
    }
    list.endArray();
    return found;
}

} // namespace

// Looks at a node before its children, and at earlier children first. The pointer leads into this
// tree, so it lasts only as long as the tree does.
const AtSpiReader::Node* AtSpiReader::Node::find(const QString& wanted) const {
    if (name == wanted) {
        return this;
    }
    for (const Node& child : children) {
        if (const Node* found = child.find(wanted)) {
            return found;
        }
    }
    return nullptr;
}

std::unique_ptr<AtSpiReader> AtSpiReader::open(QString& error) {
    const QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        error = QStringLiteral("no session bus");
        return nullptr;
    }
    const QDBusReply<QString> address = session.call(QDBusMessage::createMethodCall(
        "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
    if (!address.isValid() || address.value().isEmpty()) {
        error = QStringLiteral("no accessibility bus: ") + address.error().message();
        return nullptr;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address.value(), kConnectionName);
    if (!bus.isConnected()) {
        error = QStringLiteral("cannot reach the accessibility bus at ") + address.value();
        return nullptr;
    }
    // The registry lists each program that came up on the bus; ours is the
    // one of this process.
    const auto self = static_cast<uint>(::getpid());
    QElapsedTimer waited;
    waited.start();
    // Checked between rounds only: a registry call begun at 59900 ms may still take its own 20000
    // ms.
    while (waited.elapsed() < kComeUpMs) {
        const QDBusMessage apps =
            call(bus, "org.a11y.atspi.Registry", kRoot, kAccessible, "GetChildren");
        for (const auto& [service, path] : references(apps)) {
            const QDBusReply<uint> pid = bus.interface()->servicePid(service);
            if (pid.isValid() && pid.value() == self) {
                return std::unique_ptr<AtSpiReader>(new AtSpiReader(bus, service));
            }
        }
        // Lets the bridge work between rounds; the short sleep keeps the polling from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    error = QStringLiteral("this program did not show up on the accessibility bus");
    // No reader exists here whose destructor would drop the connection's name.
    QDBusConnection::disconnectFromBus(kConnectionName);
    return nullptr;
}

AtSpiReader::AtSpiReader(QDBusConnection bus, QString service)
    : bus_(std::move(bus)), service_(std::move(service)) {}

AtSpiReader::~AtSpiReader() {
    QDBusConnection::disconnectFromBus(kConnectionName);
}

AtSpiReader::Node AtSpiReader::read() const {
    return readNode(kRoot, 0);
}

// Takes several round trips per object with events running in between, so the tree is no snapshot:
// a window that changes meanwhile may show in part old, in part new.
AtSpiReader::Node AtSpiReader::readNode(const QString& path, int depth) const {
    const auto property = [&](const char* name) {
        const QDBusMessage reply = call(bus_, service_, path, "org.freedesktop.DBus.Properties",
                                        "Get", {kAccessible, QString::fromLatin1(name)});
        // Get wraps its value in a D-Bus variant, hence the two layers to unwrap.
        return reply.arguments().isEmpty()
                   ? QString()
                   : reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
    };
    Node node;
    node.name = property("Name");
    node.description = property("Description");
    const QDBusMessage role = call(bus_, service_, path, kAccessible, "GetRoleName");
    node.role = role.arguments().isEmpty() ? QString() : role.arguments().constFirst().toString();
    // The root is depth 0, so objects at depth 12 are still read but not asked for children.
    if (depth < kMostDepth) {
        for (const auto& [service, child] :
             references(call(bus_, service_, path, kAccessible, "GetChildren"))) {
            // A path means something only together with its bus name, and the calls here go to
            // service_ alone.
            if (service == service_) {
                node.children.push_back(readNode(child, depth + 1));
            }
        }
    }
    return node;
}

} // namespace compass::testing
