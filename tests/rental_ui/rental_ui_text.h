#pragma once
// The rental window tests write their texts in UTF-8.
#include <QString>

namespace rentuifx {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace rentuifx
