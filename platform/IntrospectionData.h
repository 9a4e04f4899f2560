#pragma once
// The introspection answer of one object cut from a program's interface data file: the interfaces
// the object has, the standard interfaces it answers and the names of the nodes below it.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vemo::introspection {

inline constexpr const char* kIntrospectable = R"(  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect">
      <arg name="xml_data" type="s" direction="out"/>
    </method>
  </interface>
)";

inline constexpr const char* kProperties = R"(  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Set">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="in"/>
    </method>
    <method name="GetAll">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="props" type="a{sv}" direction="out"/>
    </method>
  </interface>
)";

// The block of the interface named, with its indentation and final line break; empty when the data
// has none.
inline QString InterfaceBlock(const QString& data, const QString& name)
{
    const QString open = QStringLiteral("  <interface name=\"%1\">").arg(name);
    const qsizetype start = data.indexOf(open);
    if (start < 0)
        return {};
    const QString close = QStringLiteral("  </interface>\n");
    const qsizetype end = data.indexOf(close, start);
    return end < 0 ? QString() : data.mid(start, end + close.size() - start);
}

// The document head of the data (up to and with its "<node>" line), the chosen blocks, the child
// nodes and the end of the node.
inline QString ObjectIntrospection(const QByteArray& file, const QStringList& interfaces,
                                   const QStringList& standard, const QStringList& children)
{
    const QString data = QString::fromUtf8(file);
    const QString node = QStringLiteral("<node>\n");
    const qsizetype head = data.indexOf(node);
    QString out = head < 0 ? node : data.left(head + node.size());
    for (const QString& s : standard)
        out += s;
    for (const QString& name : interfaces)
        out += InterfaceBlock(data, name);
    for (const QString& child : children)
        out += QStringLiteral("  <node name=\"%1\"/>\n").arg(child);
    return out + QStringLiteral("</node>\n");
}

} // namespace vemo::introspection
