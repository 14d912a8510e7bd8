/*
 * Reads and drives the AT-SPI tree over D-Bus through Qt's D-Bus classes. The constructor asks the
 * session bus for the accessibility bus's address and opens a connection to it under a name that
 * belongs to this instance alone. Every later query finds that named connection again through
 * bus() and sends one blocking method call through call(), which turns an error or a timed-out
 * reply into an empty list. Each query then unpacks its own reply shape, and the destructor drops
 * the named connection.
 */
#include "tests/support/accessible_tree.h"

#include <stdlib.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QString>
#include <QVariant>

#include <atomic>

namespace zelvora::test_support {
namespace {

// Generous: a loaded machine may take long to answer.
constexpr int kCallMs = 20000;

constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRoot = "/org/a11y/atspi/accessible/root";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
// Extents relative to the node's window.
constexpr quint32 kWindowCoordinates = 1;

// Looks up a connection already opened under this name rather than opening one, so it only reaches
// the bus after the constructor has connected.
QDBusConnection bus(const std::string& name) {
  return QDBusConnection(QString::fromStdString(name));
}

// The reply's arguments; empty when the call failed.
QList<QVariant> call(const QDBusConnection& connection,
                     const std::string& service, const std::string& path,
                     const char* interface, const char* method,
                     const QList<QVariant>& arguments = {}) {
  QDBusMessage message = QDBusMessage::createMethodCall(
      QString::fromStdString(service), QString::fromStdString(path),
      QString::fromLatin1(interface), QString::fromLatin1(method));
  message.setArguments(arguments);
  // Waits at most kCallMs; an error reply and a timeout both come back as a message that is not a
  // ReplyMessage.
  const QDBusMessage reply = connection.call(message, QDBus::Block, kCallMs);
  if (reply.type() != QDBusMessage::ReplyMessage) return {};
  return reply.arguments();
}

QList<QVariant> call(const std::string& connection, const Accessible& node,
                     const char* interface, const char* method,
                     const QList<QVariant>& arguments = {}) {
  return call(bus(connection), node.bus_name, node.path, interface, method,
              arguments);
}

// The (so) pairs of an a(so) reply.
std::vector<Accessible> references(const QList<QVariant>& reply) {
  std::vector<Accessible> nodes;
  if (reply.isEmpty()) return nodes;
  // The a(so) array arrives as a QDBusArgument to be walked element by element, each a structure
  // of bus name then object path.
  const QDBusArgument list = reply.first().value<QDBusArgument>();
  list.beginArray();
  while (!list.atEnd()) {
    QString name;
    QDBusObjectPath path;
    list.beginStructure();
    list >> name >> path;
    list.endStructure();
    nodes.push_back({name.toStdString(), path.path().toStdString()});
  }
  list.endArray();
  return nodes;
}

}  // namespace

AccessibilityBus::AccessibilityBus() {
  // The counter gives each instance its own connection name, so destroying one instance cannot
  // disconnect another's connection.
  static std::atomic<int> count{0};
  connection_name_ = "zelvora-accessibility-" + std::to_string(++count);
  const char* session = getenv("DBUS_SESSION_BUS_ADDRESS");
  if (session == nullptr) {
    error_ = "DBUS_SESSION_BUS_ADDRESS is not set";
    return;
  }
  // The session bus is opened under a separate name only to ask org.a11y.Bus for the address, and
  // it is dropped right after, whether the call succeeded or not.
  const std::string session_name = connection_name_ + "-session";
  const QList<QVariant> address = call(
      QDBusConnection::connectToBus(QString::fromLatin1(session),
                                    QString::fromStdString(session_name)),
      "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
  QDBusConnection::disconnectFromBus(QString::fromStdString(session_name));
  if (address.isEmpty()) {
    error_ = std::string("the session bus at ") + session +
             " gave no accessibility bus (is at-spi2-core installed?)";
    return;
  }
  const QDBusConnection connection = QDBusConnection::connectToBus(
      address.first().toString(), QString::fromStdString(connection_name_));
  // connected_ also stays false on both earlier returns, and error_ tells which step failed.
  connected_ = connection.isConnected();
  if (!connected_) {
    error_ = "cannot connect to the accessibility bus at " +
             address.first().toString().toStdString() + ": " +
             connection.lastError().message().toStdString();
  }
}

AccessibilityBus::~AccessibilityBus() {
  QDBusConnection::disconnectFromBus(QString::fromStdString(connection_name_));
}

std::optional<Accessible> AccessibilityBus::application(pid_t pid) const {
  // The registry root's children are the applications on the tree. For each one, the accessibility
  // bus's own daemon is asked which process owns its bus name, and the first match is returned; a
  // failed lookup skips that application.
  for (const Accessible& application : children({kRegistry, kRoot})) {
    const QList<QVariant> owner = call(
        bus(connection_name_), "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus", "GetConnectionUnixProcessID",
        {QString::fromStdString(application.bus_name)});
    if (!owner.isEmpty() && owner.first().toUInt() == static_cast<uint>(pid)) {
      return application;
    }
  }
  return std::nullopt;
}

std::vector<Accessible> AccessibilityBus::children(
    const Accessible& node) const {
  return references(call(connection_name_, node, kAccessible, "GetChildren"));
}

std::string AccessibilityBus::role(const Accessible& node) const {
  const QList<QVariant> reply =
      call(connection_name_, node, kAccessible, "GetRoleName");
  if (reply.isEmpty()) return std::string();
  return reply.first().toString().toStdString();
}

std::optional<ScreenBox> AccessibilityBus::extents(
    const Accessible& node) const {
  // Coordinate type 1 asks for the box relative to the node's window; the reply is one
  // four-integer structure read as x, y, width, height.
  const QList<QVariant> reply =
      call(connection_name_, node, "org.a11y.atspi.Component", "GetExtents",
           {QVariant::fromValue(kWindowCoordinates)});
  if (reply.isEmpty()) return std::nullopt;
  const QDBusArgument rectangle = reply.first().value<QDBusArgument>();
  ScreenBox box;
  rectangle.beginStructure();
  rectangle >> box.x >> box.y >> box.width >> box.height;
  rectangle.endStructure();
  return box;
}

std::optional<std::string> AccessibilityBus::text(
    const Accessible& node) const {
  // Offsets 0 and -1 ask for the text from its start to its end.
  const QList<QVariant> reply = call(connection_name_, node,
                                     "org.a11y.atspi.Text", "GetText", {0, -1});
  if (reply.isEmpty()) return std::nullopt;
  return reply.first().toString().toStdString();
}

bool AccessibilityBus::set_text(const Accessible& node,
                                const std::string& text) const {
  const QList<QVariant> reply =
      call(connection_name_, node, "org.a11y.atspi.EditableText",
           "SetTextContents", {QString::fromStdString(text)});
  // True only when the call succeeded and the node itself answered true.
  return !reply.isEmpty() && reply.first().toBool();
}

bool AccessibilityBus::act(const Accessible& node,
                           const std::string& action) const {
  const QList<QVariant> actions =
      call(connection_name_, node, "org.a11y.atspi.Action", "GetActions");
  if (actions.isEmpty()) return false;
  const QDBusArgument list = actions.first().value<QDBusArgument>();
  int index = -1;
  list.beginArray();
  // Every entry is read to the end of the array, even after a match, so the array can be closed.
  // index keeps the first action with that name, and DoAction takes that position, not the name.
  for (int i = 0; !list.atEnd(); ++i) {
    QString name, description, keys;
    list.beginStructure();
    list >> name >> description >> keys;
    list.endStructure();
    if (index < 0 && name.toStdString() == action) index = i;
  }
  list.endArray();
  if (index < 0) return false;
  const QList<QVariant> reply = call(connection_name_, node,
                                     "org.a11y.atspi.Action", "DoAction",
                                     {index});
  return !reply.isEmpty() && reply.first().toBool();
}

}  // namespace zelvora::test_support
