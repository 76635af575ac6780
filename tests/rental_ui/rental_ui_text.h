#pragma once
// The rental window tests write their texts in UTF-8.
#include "utf8_text.h"
#include <QString>

namespace rentuifx {
using ::S;
} // namespace rentuifx
