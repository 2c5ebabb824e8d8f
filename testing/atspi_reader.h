#pragma once

#include <QDBusConnection>
#include <QString>
#include <memory>
#include <vector>

namespace compass::testing {

// What a screen reader hears of this program: its accessible objects as Qt's
// accessibility bridge publishes them over AT-SPI, read from the
// accessibility bus as an assistive tool reads them. The bridge answers on
// this program's own event loop, so every call waits with that loop running.
class AtSpiReader {
public:
    struct Node {
        QString name;
        QString description;
        QString role;
        std::vector<Node> children;

        // The first node at or under this one that is so named, or null.
        const Node* find(const QString& wanted) const;
    };

    // Null, with `error` saying why, when there is no accessibility bus or
    // this program does not show up on it.
    static std::unique_ptr<AtSpiReader> open(QString& error);
    ~AtSpiReader();

    // This program as the bus shows it now, its windows as its children.
    Node read() const;

private:
    AtSpiReader(QDBusConnection bus, QString service);
    Node readNode(const QString& path, int depth) const;

    QDBusConnection bus_;
    QString service_; // the bridge's name on the bus
};

} // namespace compass::testing
