#pragma once
// Readable Qt values in test failure messages.
#include <ostream>

#include <QByteArray>
#include <QString>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << "bytes(" << b.toHex().toStdString() << ')'; }
