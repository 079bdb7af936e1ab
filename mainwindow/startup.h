#pragma once
// The help file in the program's directory, without a doubled '/'.

#include <QString>

[[nodiscard]] QString helpFileName(const QString& programDir);
