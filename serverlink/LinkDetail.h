#pragma once
// Helpers shared by the link's common, server and client parts.
#include "foundation/core/MessageHook.h"

#include <QByteArray>
#include <QString>
#include <QThread>
#include <QVariant>

#include <cstdio>
#include <string>

namespace autoserver_link_detail {

inline const QString kFactoryIface = QStringLiteral("KP40AutoServer.ClassFactory");
inline const QString kWindowPath = QStringLiteral("/KP40AutoServer/Window");
inline const QString kServerName = QStringLiteral("KP40AutoServer.KP40Server");

inline QByteArray bytes(const std::string& s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// A text from Quosvr: its bytes up to the first zero byte.
inline std::string text(const QVariant& v)
{
    const QByteArray b = v.toByteArray();
    const qsizetype zero = b.indexOf('\0');
    return std::string(b.constData(), static_cast<size_t>(zero < 0 ? b.size() : zero));
}

inline std::string hex8(uint32_t code)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", code);
    return buf;
}

inline void box(const std::string& text)
{
    vemo::showMessage(vemo::MessageKind::Warning, text, "QuorlexDesigner2");
}

inline void sleepMs(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}

} // namespace autoserver_link_detail
